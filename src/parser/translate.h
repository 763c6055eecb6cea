// The statement loop: the script header, then one parse per statement until
// the input is exhausted.
#pragma once

#include "output/output.h"
#include "relsql/relsql.h"
#include "scanner/input.h"
#include "sqlgen/dialect.h"

namespace relsql {

struct translation {
  const sql_dialect* dialect = &default_dialect();
  bool textbook = false;  // the statements are in the textbook notation
  bool quiet = false;   // no diagnostics but fatal ones
  bool strict = false;  // exit status 1 when an error was reported
  // Write each diagnostic out at once, as where it shares a file or a
  // terminal with the script; otherwise they are written in blocks.
  bool diagnostics_at_once = true;
  const schema* tables = nullptr;  // to check each statement's names against
  int error_limit = 20;            // errors shown on standard error, 0 for all
  bool show_source = true;         // each report's line, marked under its text
  bool colour = false;             // diagnostics in a terminal's colours
};

// Translates the whole input into an SQL script on sql; diagnostics and fatal
// failures go to diagnostics. Returns the exit status: 0, 1 with strict when
// an error was reported, or 2 after a read, write or memory failure.
int translate(Input& in, Output& sql, Output& diagnostics, const translation& how = {});

// Writes the statements into JSON Lines on out, an object per statement:
// where it starts and ends, its text, its SQL (null when it is no query),
// its result's fields, its operator tree and its diagnostics. The
// diagnostics go to diagnostics too, as translate writes them. Returns the
// exit status as translate does.
int translate_json(translator& statements, Output& out, Output& diagnostics, const translation& how = {});

}  // namespace relsql
