// The diagnostics of the parse engine: what each report says on standard
// error, where, and how the reports of a broken statement's rest are folded
// into its first one.
#include "parser/engine.h"
#include "parser/grammar_tables.h"
#include "report/messages.h"

namespace relsql {

using namespace grammar;

std::string Parser::found(int lookahead) const {
  if (lookahead != YYEOF) return "unexpected '" + shown(scanner_.yytext) + "'";
  if (scanner_.at_end_of_input()) return "unexpected end of input";
  return scanner_.yytext == ";" ? "unexpected ';'" : "unexpected NUL byte";
}

// The first report of a statement is held back until the statement ends, so
// that the reports of its rest (read as new statements) can be folded into
// it. The report the end of input makes when nothing but blanks and
// comments follow the last ";" says nothing, and ";" alone is a warning.
void Parser::diagnose(std::string_view message, int lookahead) {
  if (broken_) {
    ++broken_->folded;
    return;
  }
  bool alone = message == message::syntax_error && lookahead == YYEOF && tokens_read_ == 1;
  if (alone && scanner_.at_end_of_input()) return;
  if (diagnostics_.quiet()) {  // counted only
    if (!alone) broken_ = broken_statement{};
    return;
  }
  source_position start = scanner_.yyin.statement_start(), at = scanner_.yyin.token_position();
  if (alone && scanner_.yytext == ";") return diagnostics_.warning(at, "empty statement");
  std::string text;
  if (message == message::syntax_error) {
    text = found(lookahead) + "; expected " + expected_words(error_state_);
  } else if (message == message::stack_overflow) {
    text = "the statement nests deeper than the parser's stack of " + std::to_string(max_depth) + " entries";
  } else {
    text = "the statement's SQL would be longer than " + std::to_string(max_text) + " characters";
  }
  bool started_earlier = start.file != at.file || start.line < at.line;
  broken_ = broken_statement{at, start, std::move(text), started_earlier, 0};
}

// A parse ended at the end of its statement.
void Parser::end_statement() {
  if (!broken_) return;
  write_diagnostic(*broken_, scanner_.yyin.token_position().line);
  broken_.reset();
}

void Parser::finish() {
  if (!broken_) return;
  write_diagnostic(*broken_, 0);
  broken_.reset();
}

void Parser::write_diagnostic(const broken_statement& broken, long rest_ends_at) {
  std::string text = broken.message;
  if (broken.folded > 0 && rest_ends_at > 0)
    text += " (the rest of the statement, up to line " + std::to_string(rest_ends_at) + ", was skipped)";
  else if (broken.folded > 0)
    text += " (the rest of the statement was skipped)";
  diagnostics_.error(broken.at, text);
  if (broken.started_earlier) diagnostics_.note(broken.start, "the statement starts here");
}

}  // namespace relsql
