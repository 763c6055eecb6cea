// The statements of an input read one at a time, each as a value: where
// it stands, its text as written, its SQL and its reports. --run and --format=json consume them; the script writer
// (translate) writes the same translation as a whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "output/output.h"
#include "parser/engine.h"
#include "report/diagnostics.h"
#include "scanner/input.h"
#include "sqlgen/dialect.h"

namespace relsql {

struct statement_value {
  source_position at;   // where its first token starts
  source_position end;  // just after its last character
  std::string comments; // the input's text between the statement before it and this one
  std::string ra;       // as written, up to its ";" (a last one without it ends at its last token)
  std::string sql;      // one line, without ";"; empty when the statement is no query
  std::vector<report> reports;
  bool failed = false;  // an error was reported in it
  std::uint64_t offset = 0;  // where its text starts in the input
  statement_tree tree;       // no root when it failed or is no query
};

class statement_reader {
 public:
  // The diagnostics' lines are kept for diagnostic_text(), with the summary
  // line at the end of the input.
  statement_reader(Input& in, const sql_dialect& dialect);

  // The next statement, with everything the parses of it read: a broken
  // statement's rest belongs to it, up to its ";". False once the input
  // holds no more (trailing() has what followed the last statement).
  bool next(statement_value& s);
  // The input's text after the last statement; after it, the summary line.
  std::string trailing();
  // The lines of the diagnostics reported since they were last passed on.
  std::string_view diagnostic_text();
  // Writes those lines to out (unless quiet) and forgets them.
  void pass_diagnostics(Output& out, bool quiet);
  int errors() const { return reports_.errors(); }
  // An error found after the translation (an engine's), as the statement's
  // report.
  void error(const source_position& at, std::string_view message) { reports_.error(report::kind::engine, at, message); }

 private:
  Input& in_;
  std::string script_text_, reported_text_;
  Output script_, reported_;
  Diagnostics reports_;
  std::string sql_;  // the SQL of the last statement printed
  statement_tree tree_;
  Parser parser_;
  std::uint64_t done_ = 0;  // the offset up to which the input was handed out
};

}  // namespace relsql
