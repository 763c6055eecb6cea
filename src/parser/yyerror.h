// The one error report of the program.
#pragma once

#include <string_view>

#include "output/output.h"

namespace relsql {

// Writes "/* message ->token<- */" and a line feed: an SQL comment, so the
// script stays runnable.
inline void yyerror(Output& out, std::string_view message, std::string_view token) {
  out.write("/* ");
  out.write(message);
  out.write(" ->");
  out.write(token);
  out.write("<- */\n");
}

}  // namespace relsql
