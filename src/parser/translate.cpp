#include "parser/translate.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "parser/engine.h"
#include "parser/statement_json.h"
#include "report/report.h"

namespace relsql {

namespace {

int fail(Output& diagnostics, std::string_view message) {
  diagnostics.write(message);
  diagnostics.put('\n');
  diagnostics.flush();
  return 2;
}

}  // namespace

int translate_json(translator& statements, Output& out, Output& diagnostics, const translation& how) {
  int errors = 0;
  auto pass_diagnostics = [&] {
    std::string lines = statements.take_diagnostics();
    if (!how.quiet) diagnostics.write(lines);
    diagnostics.flush();
  };
  try {
    statement_value s;
    while (statements.next(s) && !out.failed()) {
      if (!s.ra.empty() || !s.reports.empty()) out.write(statement_json(s));  // not the end alone
      if (statements.at_terminal()) out.flush();
      pass_diagnostics();
    }
    statements.trailing();
    out.flush();
    pass_diagnostics();
    errors = statements.errors();
  } catch (const fatal_error& e) {
    return fail(diagnostics, e.what());
  } catch (const std::bad_alloc&) {
    return fail(diagnostics, "relsql: out of memory");
  }
  if (int error = out.failed()) return fail(diagnostics, std::string("relsql: write error: ") + std::strerror(error));
  return how.strict && errors > 0 ? 1 : 0;
}

int translate(Input& in, Output& sql, Output& diagnostics, const translation& how) {
  Diagnostics reports(diagnostics, how.quiet, how.diagnostics_at_once);
  reports.limit_errors(how.error_limit);
  reports.show_source(how.show_source);
  reports.use_colour(how.colour);
  try {
    sql.write(how.dialect->header);
    Parser parser(in, sql, *how.dialect, reports);
    if (how.textbook) parser.read_textbook();
    if (how.tables) parser.check_against(*how.tables);
    // The loop ends after the parse that sees the end-of-file indicator set.
    // At a terminal a last line without a line feed ("S;T;" and Ctrl-D
    // twice) is read whole with the end of input: the statements it still
    // holds are translated before the parse that meets the end.
    do {
      parser.yyparse();
      if (in.is_terminal()) sql.flush();  // a user at a terminal sees each statement at once
    } while ((!in.eof() || (in.is_terminal() && !parser.met_end_of_input())) && !sql.failed());
    parser.finish();
    sql.flush();
    reports.summary();
  } catch (const fatal_error& e) {
    return fail(diagnostics, e.what());
  } catch (const std::bad_alloc&) {
    return fail(diagnostics, "relsql: out of memory");
  }
  if (int error = sql.failed()) return fail(diagnostics, std::string("relsql: write error: ") + std::strerror(error));
  return how.strict && reports.errors() > 0 ? 1 : 0;
}

}  // namespace relsql
