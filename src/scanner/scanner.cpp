#include "scanner/scanner.h"

#include <array>
#include <string_view>

#include "parser/grammar_tables.h"
#include "report/messages.h"
#include "report/report.h"

namespace relsql {

using namespace grammar;

namespace {

// Byte classes, looked up once per byte: a table beats a chain of tests on
// the per-character path.
enum byte_class : unsigned char { other, blank, ident_start, ident_more };

constexpr std::array<byte_class, 256> make_classes() {
  std::array<byte_class, 256> t{};
  for (int c : {' ', '\t', '\r', '\n'}) t[c] = blank;
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = ident_start;
  for (int c = 'a'; c <= 'z'; ++c) t[c] = ident_start;
  for (int c = '0'; c <= '9'; ++c) t[c] = ident_start;
  t['.'] = ident_start;
  t['#'] = ident_more;
  return t;
}
constexpr std::array<byte_class, 256> classes = make_classes();

// ident_start and ident_more are the last classes, so one comparison tells.
bool continues_identifier(int c) { return c >= 0 && classes[c] >= ident_start; }
bool continues_identifier(unsigned char c) { return classes[c] >= ident_start; }

[[noreturn]] void read_failed() { throw fatal_error(std::string(message::read_failed)); }

// The texts of the one-character tokens, which yytext views.
constexpr std::array<char, 256> make_characters() {
  std::array<char, 256> t{};
  for (int c = 0; c < 256; ++c) t[c] = static_cast<char>(c);
  return t;
}
constexpr std::array<char, 256> characters = make_characters();
std::string_view one_character(int c) { return {&characters[c], 1}; }

// The token of each character that is a token by itself, or `longer` for
// one that may begin a longer token or a comment, and for NUL, the end
// marker without a text.
constexpr int longer = -1;
constexpr std::array<short, 256> make_single_tokens() {
  std::array<short, 256> t{};
  for (int c = 0; c < 256; ++c) t[c] = static_cast<short>(c);  // any other character is its own token
  t['('] = t['['] = LBR;
  t[']'] = RBR;
  t['='] = EQ;
  t[';'] = YYEOF;
  for (int c : {')', '<', '>', '/', '\0'}) t[c] = longer;
  return t;
}
constexpr std::array<short, 256> single_tokens = make_single_tokens();

}  // namespace

inline int Scanner::next() {
  int c = yyin.get();
  if (c == Input::end_of_input && yyin.error()) read_failed();
  return c;
}

inline int Scanner::peek() {
  int c = yyin.peek();
  if (c == Input::end_of_input && yyin.error()) read_failed();
  return c;
}

// Identifiers and keywords, from the identifier character at p: a keyword
// is recognised only in all upper or all lower case, and only when no
// identifier character follows.
int Scanner::identifier(const char* p, const char* end) {
  const char* q = p + 1;
  while (q != end && continues_identifier(static_cast<unsigned char>(*q))) ++q;
  yyin.consume_to(q);
  yytext = {p, static_cast<std::size_t>(q - p)};
  if (q == end) read_spanning_identifier();  // it may go on in the next refill
  return keyword_or_identifier(yytext);
}

// Makes yytext the whole of an identifier whose start, yytext, ends its
// refill: a copy of it and of what follows in the next refills.
void Scanner::read_spanning_identifier() {
  spanning_.assign(yytext);
  while (continues_identifier(peek())) spanning_.append(yyin.take_while([](unsigned char c) { return continues_identifier(c); }));
  yytext = spanning_;
}

// Steps over the blanks within the refill and starts the token after them,
// which it returns.
inline const char* Scanner::start_token() {
  const char* p = yyin.position();
  const char* end = yyin.refill_end();
  while (p != end && classes[static_cast<unsigned char>(*p)] == blank) ++p;
  yyin.consume_to(p);
  yyin.start_token();
  return p;
}

// The common tokens within the refill, an identifier, a character that is
// a token by itself or a closing bracket, are read here; other_token reads
// the rest. Both are tail calls, so this path saves no registers.
int Scanner::yylex() {
  at_end_ = false;
  const char* p = start_token();
  const char* end = yyin.refill_end();
  if (p != end) {
    int c = static_cast<unsigned char>(*p);
    if (classes[c] == ident_start) return identifier(p, end);
    if (int token = single_tokens[c]; token != longer) {
      yyin.consume_to(p + 1);
      yytext = one_character(c);
      return token;
    }
    if (c == ')' && p + 1 != end) {  // most brackets close within the refill
      bool colon = p[1] == ':';
      yyin.consume_to(p + 1 + colon);
      yytext = colon ? std::string_view("):") : one_character(c);
      return colon ? RBR_COLON : RBR;
    }
  }
  return other_token();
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
    if (classes[c] == ident_start) return identifier(p, yyin.refill_end());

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
      yyerror(out_, message::eof_in_comment, yytext);
      if (diagnostics_) diagnostics_->error(yyin.token_position(), "unterminated comment: the input ends before its */");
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

}  // namespace relsql
