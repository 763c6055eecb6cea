#include "parser/statements.h"

#include <string_view>
#include <utility>

namespace relsql {

statement_reader::statement_reader(Input& in, const sql_dialect& dialect, const schema* tables, bool textbook)
    : in_(in), script_(script_text_), reported_(reported_text_), reports_(reported_, false),
      parser_(in, script_, dialect, reports_) {
  parser_.keep_sql(sql_);
  parser_.keep_tree(tree_);
  if (textbook) parser_.read_textbook();
  in_.keep_text();
  if (tables) parser_.check_against(*tables);
  done_ = in_.consumed_offset();
}

bool statement_reader::next(statement_value& s) {
  if (in_.eof()) return false;
  sql_.clear();
  s.reports.clear();
  s.dropped = false;
  reports_.collect(&s.reports);
  int errors = reports_.errors();
  Diagnostics::counts before = reports_.counted();
  reported_.flush();
  std::size_t reported = reported_text_.size();
  parser_.yyparse();
  std::uint64_t start = in_.statement_offset();
  s.at = in_.statement_start();
  while (!parser_.statement_ended() && !in_.eof()) parser_.yyparse();
  if (!parser_.statement_ended()) parser_.finish();
  std::uint64_t end = in_.consumed_offset();
  s.comments = in_.take_text(done_, start);
  s.ra = in_.take_text(start, end);
  // A last statement without ";" ends with what the end of input left.
  while (!s.ra.empty() && std::string_view(" \t\r\n").find(s.ra.back()) != std::string_view::npos) s.ra.pop_back();
  s.end = in_.position_at(start + s.ra.size());
  done_ = end;
  s.failed = reports_.errors() > errors;
  s.offset = start;
  s.sql.swap(sql_);  // the buffers the value had go to the next statement
  std::swap(s.tree, tree_);
  if (drop_) {  // as if it had never been typed
    reported_.flush();
    reported_text_.resize(reported);
    reports_.restore(before);
    s.reports.clear();
    s.failed = false;
    s.dropped = true;
    s.sql.clear();
    drop_ = false;
  }
  if (s.failed) s.sql.clear();
  // A statement of the textbook notation keeps its tree without SQL: an
  // assignment is no query, and the SQL of the others comes from the tree.
  if (s.failed || (s.sql.empty() && !parser_.reads_textbook())) s.tree.clear();
  reports_.collect(nullptr);
  script_.flush();
  script_text_.clear();  // the script of the translation is not shown
  return true;
}

std::string statement_reader::trailing() {
  std::string text = in_.take_text(done_, in_.consumed_offset());
  done_ = in_.consumed_offset();
  reports_.summary();
  return text;
}

std::string_view statement_reader::diagnostic_text() {
  reported_.flush();
  return reported_text_;
}

}  // namespace relsql
