// The script the statements' SQL goes to, as the generation steps see it.
#pragma once

#include <string>
#include <vector>

#include "output/output.h"
#include "relsql/relsql.h"
#include "sqlgen/dialect.h"

namespace relsql {

struct sql_script {
  Output& out;
  const sql_dialect& dialect;
  // Why a statement of a plain-SQL dialect is no query (its names against
  // the tables, a field list alone in brackets, two aliases, or what the
  // SQL writer found): the statement is then printed as a comment that
  // says this. Emptied for every statement.
  std::string failure;
  // What steps found wrong or doubtful, for the diagnostics: the engine
  // writes them out after the step, at the statement's start.
  struct finding {
    bool error;
    std::string message;
  };
  std::vector<finding> findings;
  // Where a statement read one at a time keeps its SQL, when set: before
  // the default script wraps it, without ";" (empty when the statement is
  // no query).
  std::string* statement_sql = nullptr;
  // Whether each statement's names are checked against tables, which then
  // tell for certain what the steps could only suspect.
  bool names_checked = false;
};

}  // namespace relsql
