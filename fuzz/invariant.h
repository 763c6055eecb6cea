// What the fuzz targets share: what they do when an invariant fails (say
// which, show the text near it with its bytes escaped, and abort so that
// libFuzzer reports it), and the reading of a diagnostic line.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The lengths of the input's lines, in characters.
inline std::vector<std::size_t> line_lengths(std::string_view input) {
  std::vector<std::size_t> lengths{0};
  for (unsigned char c : input) {
    if (c == '\n') lengths.push_back(0);
    else if ((c & 0xc0) != 0x80) ++lengths.back();
  }
  return lengths;
}

struct diagnostic_line {
  std::string kind;     // error, warning or note
  std::size_t message;  // where the message starts in the line
};

// A line <stdin>:LINE:COLUMN: KIND: MESSAGE, which must be of a known kind
// at a place inside the input; nothing for a line of another form.
inline std::optional<diagnostic_line> read_diagnostic(const std::string& line,
                                                     const std::vector<std::size_t>& lengths) {
  long l = 0, c = 0;
  int n = 0;
  char kind[16] = {};
  if (std::sscanf(line.c_str(), "<stdin>:%ld:%ld: %15[a-z]: %n", &l, &c, kind, &n) != 3 || n == 0) return {};
  std::string_view k = kind;
  check(k == "error" || k == "warning" || k == "note", "a diagnostic of an unknown kind", line);
  check(l >= 1 && static_cast<std::size_t>(l) <= lengths.size(), "a diagnostic's line outside the input", line);
  check(c >= 1 && static_cast<std::size_t>(c) <= lengths[static_cast<std::size_t>(l) - 1] + 1,
        "a diagnostic's column outside its line", line);
  return diagnostic_line{std::string(k), static_cast<std::size_t>(n)};
}
