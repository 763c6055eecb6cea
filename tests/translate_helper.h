// Runs the whole translation of an input held in memory.
#pragma once

#include <string>
#include <string_view>

#include "parser/translate.h"
#include "report/messages.h"

inline std::string translate_text(std::string_view input, int* status = nullptr) {
  std::string sql, diagnostics;
  int result;
  {
    relsql::Input in(input);
    relsql::Output out(sql), err(diagnostics);
    result = relsql::translate(in, out, err);
  }
  if (status) *status = result;
  return sql;
}

// An error report as the script holds it.
inline std::string report(std::string_view message, std::string_view token) {
  return "/* " + std::string(message) + " ->" + std::string(token) + "<- */\n";
}
