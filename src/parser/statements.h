// The statements of an input read one at a time, each as a value
// (statement_value, relsql/relsql.h): the library's translator reads them
// through this, for --run, --format=json, the fuzz targets and the tests.
// The script writer (translate) streams the same translation as a whole.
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

class statement_reader {
 public:
  // The diagnostics' lines are kept for diagnostic_text(), with the summary
  // line at the end of the input.
  // With tables, each statement's names are checked against them.
  // textbook: the statements are in the textbook notation.
  statement_reader(Input& in, const sql_dialect& dialect, const schema* tables = nullptr, bool textbook = false);

  // The next statement, with everything the parses of it read: a broken
  // statement's rest belongs to it, up to its ";". False once the input
  // holds no more (trailing() has what followed the last statement).
  bool next(statement_value& s);
  // The input's text after the last statement; after it, the summary line.
  std::string trailing();
  // The lines of the diagnostics reported since they were last passed on.
  std::string_view diagnostic_text();
  // Forgets those lines, once they were passed on.
  void forget_diagnostics() { reported_text_.clear(); }
  // The reporter whose lines diagnostic_text gives.
  Diagnostics& diagnostics() { return reports_; }
  // Makes the statement being read one forgotten (see next).
  void drop_current() { drop_ = true; }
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
  bool drop_ = false;       // the statement being read is forgotten
};

}  // namespace relsql
