// The statement loop: the script header, then one parse per statement until
// the input is exhausted.
#pragma once

#include "output/output.h"
#include "scanner/input.h"
#include "sqlgen/dialect.h"

namespace relsql {

// Translates the whole input into an SQL script of the dialect on sql; fatal
// failures are reported on diagnostics. Returns the exit status: 0, or 2
// after a read, write or memory failure.
int translate(Input& in, Output& sql, Output& diagnostics, const sql_dialect& dialect = default_dialect());

}  // namespace relsql
