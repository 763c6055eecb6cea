// What the scanner and the parse engine both report through: the error
// report written into the script, and the failure that ends the run.
#pragma once

#include <stdexcept>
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

// The report of a failed statement in plain SQL: "/* message ->token<- */",
// with " skipped: REST" before the " */" when the statement's rest was not
// translated.
inline void skipped_report(Output& out, std::string_view message, std::string_view token, std::string_view rest) {
  out.write("/* ");
  out.write(message);
  out.write(" ->");
  out.write(token);
  out.write("<-");
  if (!rest.empty()) {
    out.write(" skipped: ");
    out.write(rest);
  }
  out.write(" */\n");
}

// A failure that ends the run with exit status 2; what() is the message for
// standard error.
struct fatal_error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace relsql
