#include "scanner/scanner.h"

#include <string_view>

#include "report/messages.h"
#include "report/report.h"
#include "text/utf8.h"

namespace relsql {

using namespace grammar;
using namespace scanner_tables;

void Scanner::read_failed() { throw fatal_error(std::string(message::read_failed)); }

// Makes yytext the whole of an identifier whose start, yytext, ends its
// refill: a copy of it and of what follows in the next refills.
void Scanner::read_spanning_identifier() {
  spanning_.assign(yytext);
  auto continues = [](int c) { return c != Input::end_of_input && lexical::continues_identifier(static_cast<unsigned char>(c)); };
  while (continues(peek())) spanning_.append(yyin.take_while(continues));
  yytext = spanning_;
}

void Scanner::take_whole_character() {
  if (yytext.size() != 1 || static_cast<unsigned char>(yytext[0]) < 0x80) return;
  spanning_.assign(yytext);
  spanning_.append(yyin.ahead(3));
  std::size_t n = utf8_sequence(spanning_);
  if (n == 0) return;
  spanning_.resize(n);
  yyin.consume_to(yyin.position() + n - 1);
  yytext = spanning_;
}

// The token that starts where yylex left off: at the end of the refill (the
// next refill decides), a token that may have two characters, a comment,
// or NUL.
int Scanner::other_token() {
  for (;;) {
    const char* p = yyin.position();
    if (p == yyin.refill_end()) {
      if (peek() == Input::end_of_input) {  // there is never a further input to switch to
        yytext = {};
        at_end_ = true;
        return YYEOF;
      }
      p = start_token();
      if (p == yyin.refill_end()) continue;
    }
    int c = static_cast<unsigned char>(*p);
    if (lexical::starts_identifier(c)) return identifier(p, yyin.refill_end());

    next();
    yytext = one_character(c);
    if (int token = single_tokens[c]; token != longer) return token;
    switch (c) {
      case ')':
        if (peek() != ':') return RBR;
        next();
        yytext = "):";
        return RBR_COLON;
      case '<':
        if (peek() == '>') { next(); yytext = "<>"; return NE; }
        if (peek() == '=') { next(); yytext = "<="; return LE; }
        return LT;
      case '>':
        if (peek() == '=') { next(); yytext = ">="; return GE; }
        return GT;
      case '\0':  // the character token 0 is the end marker; it prints as nothing
        yytext = {};
        return YYEOF;
      case '-':
        if (!line_comments_ || peek() != '-') return c;
        next();
        line_comment();
        start_token();
        break;
      default:  // '/'
        if (peek() != '*') return c;
        next();
        comment();
        start_token();
    }
  }
}

// Copies a comment to the output, "/*" already read. An unterminated comment
// is reported, closed in the output, and leaves the input at its end.
void Scanner::comment() {
  out_.write("/*");
  for (;;) {
    out_.write(yyin.take_while([](int c) { return c != '*'; }));
    int c = next();
    if (c == Input::end_of_input) {
      yytext = {};
      report r{.what = report::kind::unterminated_comment, .at = yyin.token_position(),
               .message = "unterminated comment: the input ends before its */"};
      if (diagnostics_)
        diagnostics_->write(out_, std::move(r));
      else
        Diagnostics::comment(out_, r);
      break;
    }
    if (c == '*' && peek() == '/') {
      next();
      break;
    }
    out_.put(static_cast<char>(c));
  }
  out_.write("*/\n");
}

// Copies a comment of SQL to the output, "--" already read: the rest of its
// line, which ends it. A blank follows "--" in the copy, as MariaDB needs
// one there. The warning tells that the default dialect reads no such
// comment; it comes before the reports of the statement around it, which
// may stand at earlier places.
void Scanner::line_comment() {
  if (diagnostics_ && !textbook_) {
    report r{.what = report::kind::finding, .level = report::severity::warning, .at = yyin.token_position_ahead(),
             .message = "-- is read as a comment to the end of the line, as in SQL",
             .hints = {"relational algebra writes comments /* ... */; the default dialect reads -- as an error"}};
    r.source = yyin.line_at(yyin.token_offset());
    r.width = 2;
    diagnostics_->write(std::move(r));
  }
  out_.write("--");
  if (int c = peek(); c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != Input::end_of_input) out_.put(' ');
  for (;;) {
    out_.write(yyin.take_while([](int c) { return c != '\n'; }));
    int c = next();
    if (c == '\n' || c == Input::end_of_input) break;
    out_.put(static_cast<char>(c));
  }
  out_.put('\n');
}

}  // namespace relsql
