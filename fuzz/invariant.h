// What the fuzz targets do when an invariant fails: say which, show the text
// near it with its bytes escaped, and abort so that libFuzzer reports it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

[[noreturn]] inline void fail(const char* what, std::string_view context = {}) {
  std::fprintf(stderr, "invariant violated: %s\n", what);
  if (!context.empty()) {
    std::fprintf(stderr, "near: [");
    for (unsigned char c : context.substr(0, 300)) {
      if (c >= 32 && c < 127) std::fputc(c, stderr);
      else std::fprintf(stderr, "\\x%02x", c);
    }
    std::fprintf(stderr, "]\n");
  }
  std::abort();
}

inline void check(bool ok, const char* what, std::string_view context = {}) {
  if (!ok) fail(what, context);
}
