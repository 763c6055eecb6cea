// Runs the whole translation of an input held in memory.
#pragma once

#include <string>
#include <string_view>

#include "parser/translate.h"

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
