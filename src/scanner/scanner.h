// The scanner: turns the input into tokens of the statement language and
// copies comments to the output as it meets them.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "output/output.h"
#include "report/diagnostics.h"
#include "scanner/input.h"
#include "scanner/tokens.h"
#include "text/lexical.h"
#include "text/symbols.h"

namespace relsql {

// The keyword token of a word, or IDENT. Keywords are all upper or all
// lower case; the length picks the few candidates.
constexpr int keyword_or_identifier(std::string_view w) {
  using namespace grammar;
  auto is = [w](std::string_view upper, std::string_view lower) { return w == upper || w == lower; };
  switch (w.size()) {
    case 3: return is("AND", "and") ? AND : IDENT;
    case 4: return is("REST", "rest") ? REST : is("JOIN", "join") ? JOIN : IDENT;
    case 5:
      return is("WHERE", "where")   ? WHERE
             : is("UNION", "union") ? UNION
             : is("MINUS", "minus") ? MINUS
             : is("TIMES", "times") ? TIMES
                                    : IDENT;
    case 8: return is("DIVIDEBY", "divideby") ? DIVIDEBY : IDENT;
    case 9: return is("INTERSECT", "intersect") ? INTERSECT : IDENT;
    default: return IDENT;
  }
}

// The token of an operator of the textbook notation's (text/symbols.h).
int token_of(notation_operator op);

// The scanner's tables by byte, which its inline part below reads.
namespace scanner_tables {

// The texts of the one-character tokens, which yytext views.
constexpr std::array<char, 256> make_characters() {
  std::array<char, 256> t{};
  for (int c = 0; c < 256; ++c) t[c] = static_cast<char>(c);
  return t;
}
inline constexpr std::array<char, 256> characters = make_characters();
constexpr std::string_view one_character(int c) { return {&characters[c], 1}; }

// The token of each character that is a token by itself, or `longer` for
// one that may begin a longer token or a comment, and for NUL, the end
// marker without a text.
inline constexpr int longer = -1;
constexpr std::array<short, 256> make_single_tokens() {
  using namespace grammar;
  std::array<short, 256> t{};
  for (int c = 0; c < 256; ++c) t[c] = static_cast<short>(c);  // any other character is its own token
  t['('] = t['['] = LBR;
  t[']'] = RBR;
  t['='] = EQ;
  t[';'] = YYEOF;
  for (int c : {')', '<', '>', '/', '-', '\0'}) t[c] = longer;
  return t;
}
inline constexpr std::array<short, 256> single_tokens = make_single_tokens();

}  // namespace scanner_tables

class Scanner {
 public:
  Scanner(Input& in, Output& out, Diagnostics* diagnostics = nullptr)
      : yyin(in), out_(out), diagnostics_(diagnostics) {}

  // The next token code; 0, the end marker, at ";", at a NUL byte and at the
  // end of input. Defined here, so that the profile-guided build inlines it
  // into the parse loop, which reads every token through it.
  int yylex();

  // Whether the last end marker was the end of the input (not ";" or NUL).
  bool at_end_of_input() const { return at_end_; }

  // Makes "--" start a comment to the end of its line, as in SQL, which
  // the plain-SQL dialects read for a statement pasted from SQL; the
  // default dialect reads it as two tokens, as it always has.
  void read_line_comments(bool read) { line_comments_ = read; }

  // Makes the scanner read the textbook notation (textbook_lex) rather
  // than the keyword language; there "--" starts a comment, without the
  // warning the plain-SQL dialects give.
  void read_textbook(bool read) { textbook_ = read; }

  // The next token of the textbook notation (textbook_scanner.cpp): its
  // symbols, ASCII words and backslash names (text/symbols.h), names as in
  // the keyword language, numbers (a negative one is NUMBER), quoted texts
  // (QUOTED, yytext without the quotes), "_{" and the comments. A "_"
  // right after σ, π, ρ or γ only marks what follows as its subscript,
  // and is passed over.
  int textbook_lex();

  // Makes a token that is the first byte of a UTF-8 character of several
  // bytes the whole character, its other bytes consumed; any other token
  // stays as it is.
  void take_whole_character();

  // The text of the token last returned (for IDENT, the identifier), valid
  // until the next yylex: a view of the input where the token lies in one
  // refill, else of a copy.
  std::string_view yytext;
  Input& yyin;

 private:
  int next();
  int peek();
  [[noreturn]] static void read_failed();
  [[gnu::always_inline]] int identifier(const char* p, const char* end);
  void read_spanning_identifier();
  const char* start_token();
  int other_token();
  void comment();
  void line_comment();
  int textbook_word(const char* p);
  int textbook_symbol();
  int textbook_punctuation(int c, bool after_unary);
  int backslash_name();
  int quoted_text();
  int negative_number();

  Output& out_;
  Diagnostics* diagnostics_;
  bool at_end_ = false;
  bool line_comments_ = false;
  bool textbook_ = false;
  bool after_unary_ = false;  // the last token was σ, π, ρ or γ
  std::string spanning_;  // an identifier that runs on into the next refill
};

// The next byte, consumed or not; a failed read of standard input is fatal.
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
inline int Scanner::identifier(const char* p, const char* end) {
  using lexical::continues_identifier;
  const char* q = p + 1;
  while (q != end && continues_identifier(static_cast<unsigned char>(*q))) ++q;
  yyin.consume_to(q);
  yytext = {p, static_cast<std::size_t>(q - p)};
  if (q == end) read_spanning_identifier();  // it may go on in the next refill
  return keyword_or_identifier(yytext);
}

// Steps over the blanks within the refill and starts the token after them,
// which it returns.
inline const char* Scanner::start_token() {
  const char* p = yyin.position();
  const char* end = yyin.refill_end();
  while (p != end && lexical::is_blank(static_cast<unsigned char>(*p))) ++p;
  yyin.consume_to(p);
  yyin.start_token();
  return p;
}

// The common tokens within the refill, an identifier, a character that is
// a token by itself or a closing bracket, are read here; other_token reads
// the rest.
inline int Scanner::yylex() {
  using namespace grammar;
  using namespace scanner_tables;
  at_end_ = false;
  const char* p = start_token();
  const char* end = yyin.refill_end();
  if (p != end) {
    int c = static_cast<unsigned char>(*p);
    if (lexical::starts_identifier(c)) return identifier(p, end);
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

}  // namespace relsql
