// The scanner of the textbook notation: σ, π, ρ, ⨝ and the other symbols,
// their ASCII words and backslash names as the one table of them
// (text/symbols.h) spells them, names as in the keyword language, numbers,
// quoted texts with blanks, subscripts and the comments.
#include <algorithm>
#include <vector>

#include "scanner/scanner.h"
#include "text/symbols.h"

namespace relsql {

using namespace grammar;
using namespace scanner_tables;

int token_of(notation_operator op) {
  switch (op) {
    using enum notation_operator;
    case selection: return SIGMA;
    case projection: return PI;
    case rename: return RHO;
    case grouping: return GAMMA;
    case natural_join: return NATURAL_JOIN;
    case left_join: return LEFT_JOIN;
    case right_join: return RIGHT_JOIN;
    case full_join: return FULL_JOIN;
    case left_semijoin: return LEFT_SEMIJOIN;
    case right_semijoin: return RIGHT_SEMIJOIN;
    case antijoin: return ANTIJOIN;
    case product: return CROSS;
    case division: return DIVIDE;
    case union_of: return CUP;
    case intersection: return CAP;
    case difference: return SETMINUS;
    case left_arrow: return LEFT_ARROW;
    case right_arrow: return RIGHT_ARROW;
    case equal: return EQ;
    case not_equal: return NE;
    case less_or_equal: return LE;
    case greater_or_equal: return GE;
    case and_of: return AND;
    case or_of: return OR;
    case not_of: return NOT;
  }
  return YYUNDEF;
}

namespace {

// A way of writing an operator, and its token.
struct spelling {
  std::string_view text;
  int token;
};

// The table's spellings by how the scanner meets them: words (a phrase's
// words separated by one blank, matched without case), other ASCII
// characters, and characters beyond ASCII; in each, the longest first, so
// that "left semi join" wins over a "left" and "<-" over a "<".
struct spelling_table {
  std::vector<spelling> words, punctuation, characters;
  bool starts_word[256] = {};
  bool starts_pair[256] = {};  // of a spelling of two ASCII characters
};

spelling_table make_spellings() {
  spelling_table t;
  auto add = [&t](std::string_view text, int token) {
    if (text.empty()) return;
    auto lead = static_cast<unsigned char>(text[0]);
    if (lexical::is_letter(text[0])) {
      t.words.push_back({text, token});
      t.starts_word[lead] = t.starts_word[static_cast<unsigned char>(lexical::upper_case(text[0]))] = true;
    } else {
      (lead < 0x80 ? t.punctuation : t.characters).push_back({text, token});
      if (lead < 0x80 && text.size() == 2) t.starts_pair[lead] = true;
    }
  };
  for (const notation_symbol& s : notation_symbols()) {
    int token = token_of(s.op);
    add(s.symbol, token);
    add(s.ascii, token);
    for (std::string_view also = s.also; !also.empty();) {
      std::size_t blank = std::min(also.find(' '), also.size());
      add(also.substr(0, blank), token);
      also.remove_prefix(std::min(blank + 1, also.size()));
    }
  }
  auto longest_first = [](const spelling& a, const spelling& b) { return a.text.size() > b.text.size(); };
  for (auto* list : {&t.words, &t.punctuation, &t.characters}) std::sort(list->begin(), list->end(), longest_first);
  return t;
}

const spelling_table spellings = make_spellings();

// How many bytes of `at` spell the word or phrase `text` (lower case, one
// blank between words), its letters in any case and any blanks between its
// words, up to the end of a name; 0 when they do not.
std::size_t spelled_at(std::string_view text, std::string_view at) {
  std::size_t i = 0;
  for (char c : text) {
    if (c == ' ') {
      std::size_t blanks = i;
      while (i < at.size() && lexical::is_blank(static_cast<unsigned char>(at[i]))) ++i;
      if (i == blanks) return 0;
    } else if (i == at.size() || (at[i] != c && lexical::upper_case(c) != at[i])) {
      return 0;
    } else {
      ++i;
    }
  }
  return i < at.size() && lexical::continues_identifier(static_cast<unsigned char>(at[i])) ? 0 : i;
}

bool is_unary(int token) { return token == SIGMA || token == PI || token == RHO || token == GAMMA; }

}  // namespace

int Scanner::textbook_lex() {
  at_end_ = false;
  bool after_unary = after_unary_;
  after_unary_ = false;
  for (;;) {
    const char* p = start_token();
    if (p == yyin.refill_end()) {
      if (peek() == Input::end_of_input) {
        yytext = {};
        at_end_ = true;
        return YYEOF;
      }
      continue;
    }
    int c = static_cast<unsigned char>(*p);
    int token;
    if (lexical::starts_identifier(c))
      token = textbook_word(p);
    else if (c >= 0x80)
      token = textbook_symbol();
    else {
      token = textbook_punctuation(c, after_unary);
      if (token == longer) continue;  // a comment, or the mark of a subscript, passed over
    }
    after_unary_ = is_unary(token);
    return token;
  }
}

// A word, a phrase of the table's ("left semi join"), or a name. A word
// that the refill cuts is read whole, as a name is, and is then one of the
// table's if one spells it alone.
int Scanner::textbook_word(const char* p) {
  const char* end = yyin.refill_end();
  bool word = spellings.starts_word[static_cast<unsigned char>(*p)];
  std::string_view rest(p, static_cast<std::size_t>(end - p));
  if (word)
    for (const spelling& s : spellings.words)
      if (std::size_t n = spelled_at(s.text, rest); n != 0 && n < rest.size()) {
        yyin.consume_to(p + n);
        yytext = rest.substr(0, n);
        return s.token;
      }
  identifier(p, end);  // no keyword of the keyword language's: a name
  if (word && yytext.size() >= rest.size())
    for (const spelling& s : spellings.words)
      if (s.text.find(' ') == std::string_view::npos && same_name_but_case(s.text, yytext)) return s.token;
  return IDENT;
}

// A character beyond ASCII: a symbol of the table's, or a byte of its own,
// as the keyword language reads it (the diagnostics show it whole). A
// character that the refill cuts is put together from the next one.
int Scanner::textbook_symbol() {
  std::string_view rest(yyin.position(), static_cast<std::size_t>(yyin.refill_end() - yyin.position()));
  std::size_t length = lexical::utf8_length(static_cast<unsigned char>(rest[0]));
  if (rest.size() < length) {
    spanning_.assign(1, static_cast<char>(next()));
    while (spanning_.size() < length && peek() != Input::end_of_input &&
           lexical::continues_character(static_cast<unsigned char>(peek())))
      spanning_ += static_cast<char>(next());
    rest = yytext = spanning_;
  }
  for (const spelling& s : spellings.characters)
    if (rest.starts_with(s.text)) {
      if (rest.data() != spanning_.data()) yyin.consume_to(yyin.position() + s.text.size());
      yytext = rest.substr(0, s.text.size());
      return s.token;
    }
  if (rest.data() == spanning_.data()) return static_cast<unsigned char>(spanning_[0]);
  int c = next();
  yytext = one_character(c);
  return c;
}

// Any other character: an operator the table spells in ASCII ("<-", "/"),
// a comparison, a bracket, the end of a statement, a quoted text, a
// negative number, a backslash name, "_{", or what is passed over
// (`longer`): a comment, and a "_" right after σ, π, ρ or γ. The table's
// spellings have one or two characters; the second is looked at once the
// first is read, which may take the next refill, and only after a
// character that may begin a longer token: after ";" the statement ends
// before anything more is read.
int Scanner::textbook_punctuation(int c, bool after_unary) {
  next();
  bool longer_token = spellings.starts_pair[c] || c == '-' || c == '/' || c == '_';
  int second = longer_token ? peek() : Input::end_of_input;
  if (c == '-' && (lexical::is_digit(static_cast<char>(second)) || second == '.')) return negative_number();
  if ((c == '-' && second == '-') || (c == '/' && second == '*')) {
    next();
    c == '-' ? line_comment() : comment();
    return longer;
  }
  const spelling* one = nullptr;
  for (const spelling& s : spellings.punctuation) {
    if (s.text[0] != c) continue;
    if (s.text.size() == 2 && s.text[1] == second) {
      next();
      yytext = s.text;
      return s.token;
    }
    if (s.text.size() == 1) one = &s;
  }
  yytext = one_character(c);
  if (one) return one->token;
  switch (c) {
    case '(': return LBR;
    case ')': return RBR;
    case '<': return LT;
    case '>': return GT;
    case ';': return YYEOF;
    case '\0': yytext = {}; return YYEOF;
    case '\'': return quoted_text();
    case '\\': return backslash_name();
    case '_':
      if (second != '{') return after_unary ? longer : c;  // σ_ A = 1 (R): the subscript's mark
      next();
      yytext = "_{";
      return SUB_OPEN;
    default: return c;
  }
}

// "\sigma" and the table's other backslash names, the backslash read; an
// unknown one is the backslash alone.
int Scanner::backslash_name() {
  std::string_view letters = yyin.ahead(32);
  std::size_t n = 0;
  while (n < letters.size() && lexical::is_letter(letters[n])) ++n;
  spanning_.assign(1, '\\').append(letters.substr(0, n));
  std::string_view symbol = symbol_of_backslash_name(spanning_);
  for (const spelling& s : spellings.characters)
    if (!symbol.empty() && s.text == symbol) {
      yyin.consume_to(yyin.position() + n);
      yytext = spanning_;
      return s.token;
    }
  return '\\';
}

// A quoted text, its opening quote read: up to the closing quote, '' standing
// for a quote in it. A text holds no ";" and no line feed: a quote not
// closed before them is the quote alone, which no rule takes, and the
// statement's end after it stays where it is.
int Scanner::quoted_text() {
  spanning_.clear();
  for (;;) {
    const char* p = yyin.position();
    const char* end = yyin.refill_end();
    const char* stop = p;
    while (stop != end && *stop != '\'' && *stop != ';' && *stop != '\n') ++stop;
    spanning_.append(p, stop);
    yyin.consume_to(stop);
    int c = peek();  // past the refill's end, the next refill's first byte
    if (c == '\'') {
      next();
      if (peek() != '\'') break;
      next();
      spanning_ += '\'';
    } else if (c == ';' || c == '\n' || c == Input::end_of_input) {
      yytext = "'";
      return '\'';
    }
  }
  yytext = spanning_;
  return QUOTED;
}

// A number after a minus sign that stands right before it ("-1.5"), as
// the name it would be without the sign; the sign read.
int Scanner::negative_number() {
  spanning_.assign(1, '-');
  auto continues = [](int c) { return c != Input::end_of_input && lexical::continues_identifier(static_cast<unsigned char>(c)); };
  while (continues(peek())) spanning_.append(yyin.take_while(continues));
  yytext = spanning_;
  return NUMBER;
}

}  // namespace relsql
