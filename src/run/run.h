// --run: translates the statements with the sqlite dialect and executes
// each on an embedded SQLite database as soon as it is complete.
#pragma once

#include <string>

#include "output/output.h"
#include "run/database.h"
#include "run/results.h"
#include "run/shell.h"
#include "relsql/relsql.h"

namespace relsql {

struct run_request {
  result_format format = result_format::table;
  bool quiet = false;   // no diagnostics on standard error
  bool colour = false;  // the diagnostics in a terminal's colours
  int error_limit = 0;  // errors shown on standard error, 0 for all
  // The settings of the shell's dot commands, read before each statement;
  // they override format.
  const shell_settings* shell = nullptr;
};

// Runs every statement of the input on db; results go to out, diagnostics
// to diagnostics. Returns the exit status: 0 when every statement ran, 1
// when one failed, 2 after a fatal failure, 130 after Ctrl-C unless the
// input is a terminal.
int run(translator& statements, Output& out, Output& diagnostics, Database& db, const run_request& request);

}  // namespace relsql
