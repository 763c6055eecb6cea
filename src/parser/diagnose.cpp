// The diagnostics of the parse engine: what each report says on standard
// error, where, and how the reports of a broken statement's rest are folded
// into its first one.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "parser/engine.h"
#include "parser/grammar_tables.h"
#include "report/messages.h"
#include "report/near.h"
#include "text/lexical.h"
#include "text/symbols.h"
#include "text/utf8.h"

namespace relsql {

using namespace grammar;

namespace {

using lexical::upper_case;

constexpr std::size_t longest = longest_near_word;

// Whether a text has the shape of a keyword: letters only.
constexpr bool is_word(std::string_view w) { return !w.empty() && std::all_of(w.begin(), w.end(), lexical::is_letter); }

// The keywords with their symbols, picked from the token names once.
struct keyword {
  std::string_view name;
  int symbol = 0;
};
struct keyword_list {
  keyword list[ntokens];
  int size = 0;
};
constexpr keyword_list make_keywords() {
  keyword_list k{};
  for (int symbol = 0; symbol < ntokens; ++symbol) {
    std::string_view name = yytname[symbol];
    if (is_word(name) && name.size() <= longest && keyword_or_identifier(name) != IDENT)
      k.list[k.size++] = {name, symbol};
  }
  return k;
}
constexpr keyword_list keywords = make_keywords();

// The keyword nearest to a word of four letters or more, within two edits,
// among those the test accepts.
template <class Accept>
std::string_view near_keyword(std::string_view word, Accept accept) {
  if (word.size() < 4 || word.size() > longest || !is_word(word)) return {};
  std::string upper = upper_case(word);
  std::string_view nearest;
  std::size_t best = 3;
  for (int k = 0; k < keywords.size; ++k) {
    auto [name, symbol] = keywords.list[k];
    // Words whose lengths differ by more than two are more than two edits apart.
    std::size_t apart = name.size() > upper.size() ? name.size() - upper.size() : upper.size() - name.size();
    if (apart > 2 || name == upper || !accept(symbol)) continue;
    if (std::size_t n = edits(upper, name); n < best) {
      best = n;
      nearest = name;
    }
  }
  return nearest;
}

// The characters people type for want of an ASCII one, and what to write.
struct character_name {
  char32_t code;
  std::string_view name, instead;
};
constexpr character_name characters[] = {
    {0x00a0, "NO-BREAK SPACE", "a blank"},
    {0x00d7, "MULTIPLICATION SIGN", "TIMES"},
    {0x00f7, "DIVISION SIGN", "DIVIDEBY"},
    {0x2013, "EN DASH", "MINUS"},
    {0x2014, "EM DASH", "MINUS"},
    {0x2018, "LEFT SINGLE QUOTATION MARK", "'"},
    {0x2019, "RIGHT SINGLE QUOTATION MARK", "'"},
    {0x201c, "LEFT DOUBLE QUOTATION MARK", "'"},
    {0x201d, "RIGHT DOUBLE QUOTATION MARK", "'"},
    {0x2212, "MINUS SIGN", "MINUS"},
    {0x2229, "INTERSECTION", "INTERSECT"},
    {0x222a, "UNION", "UNION"},
    {0x2260, "NOT EQUAL TO", "<>"},
    {0x2264, "LESS-THAN OR EQUAL TO", "<="},
    {0x2265, "GREATER-THAN OR EQUAL TO", ">="},
};

constexpr std::string_view read_as_textbook = "read it with --notation=textbook";

// A symbol, ASCII word or backslash name of the textbook notation's as the
// keyword language meets it, with what it stands for; or nothing.
std::string textbook_symbol_hint(std::string_view text) {
  for (const notation_symbol& s : notation_symbols()) {
    bool also = false;
    for (std::string_view rest = s.also; !rest.empty() && !also;) {
      std::size_t blank = std::min(rest.find(' '), rest.size());
      also = rest.substr(0, blank) == text && static_cast<unsigned char>(text[0]) >= 0x80;
      rest.remove_prefix(std::min(blank + 1, rest.size()));
    }
    if (text == s.symbol || text == s.backslash || also)
      return std::string(text) + " is the textbook notation's " + std::string(s.meaning) + ": " +
             std::string(read_as_textbook);
  }
  return {};
}

// Whether a word is one of the textbook notation's unary operators in ASCII.
bool is_textbook_unary_word(std::string_view word) {
  std::string upper = upper_case(word);
  return upper == "SIGMA" || upper == "PI" || upper == "RHO" || upper == "GAMMA";
}

// What the keyword language writes where the textbook notation's operand
// of each unary operator comes, for the hint that the operand is missing.
std::string_view operand_example(int symbol) {
  if (symbol == yytranslate[SIGMA]) return "σ's operand is written in brackets after its condition: σ CITY = 'Paris' (S)";
  if (symbol == yytranslate[PI]) return "π's operand is written in brackets after its list: π SNAME, CITY (S)";
  if (symbol == yytranslate[RHO]) return "ρ's operand is written in brackets after its names: ρ NAME ← SNAME (S)";
  return "γ's operand is written in brackets after its keys and aggregates: γ S#; count(*) → N (SP)";
}

// What to write for a negative number, which a comparison cannot hold.
constexpr std::string_view no_negative_numbers =
    "there are no negative numbers in the language: compare with 0 or a positive number instead (QTY > -1 is "
    "QTY >= 0 for whole numbers)";

// The UTF-8 character whose first byte is lead and whose other bytes
// follow, as "U+2018 LEFT SINGLE QUOTATION MARK: use '", or nothing. A dash
// where a value must come is read as a number's sign, not as MINUS.
std::string character_hint(unsigned char lead, std::string_view following, bool in_value_place) {
  std::size_t n = lexical::utf8_length(lead);
  if (n-- == 0 || following.size() < n) return {};
  char32_t code = lead & (n == 1 ? 0x1f : n == 2 ? 0x0f : 0x07);
  for (std::size_t k = 0; k < n; ++k) {
    unsigned char c = static_cast<unsigned char>(following[k]);
    if ((c & 0xc0) != 0x80) return {};
    code = code << 6 | (c & 0x3f);
  }
  char number[16];
  std::snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(code));
  for (const character_name& c : characters) {
    if (c.code != code) continue;
    std::string name = std::string(number) + " " + std::string(c.name);
    if (c.instead == "MINUS" && in_value_place) return name + " is no minus sign, and " + std::string(no_negative_numbers);
    return name + ": use " + std::string(c.instead);
  }
  std::string character(1, static_cast<char>(lead));
  character.append(following.substr(0, n));
  if (std::string h = textbook_symbol_hint(character); !h.empty()) return std::string(number) + " " + h;
  return std::string(number) + " is no character of the language, which is ASCII outside comments";
}

}  // namespace

bool Parser::is_select(std::string_view word) { return upper_case(word) == "SELECT"; }

// The letters right after the token, as a backslash name has them.
std::string_view Parser::letters_ahead() const {
  std::string_view letters = scanner_.yyin.ahead(longest);
  return letters.substr(0, static_cast<std::size_t>(std::find_if_not(letters.begin(), letters.end(), lexical::is_letter) -
                                                    letters.begin()));
}


// The textbook notation's hints: what people type for its operators, and
// a statement of the keyword language's.
std::string Parser::textbook_hint(int lookahead, std::string_view previous, bool& about_previous) {
  std::string_view token = scanner_.yytext;
  auto expected = [this](int symbol) { return can_take(error_state_, symbol) && takes_after_reductions(symbol); };
  if (lookahead == IDENT && (token == "x" || token == "X") && expected(yytranslate[CROSS]))
    return std::string(1, '\'').append(token).append("' is a name: a product is written × (cross join, \\times)");
  for (std::string_view word : {lookahead == IDENT || lookahead == '(' ? token : std::string_view(), previous}) {
    int keyword = keyword_or_identifier(word);
    if (keyword == REST || keyword == WHERE || keyword == TIMES || keyword == DIVIDEBY) {
      about_previous = false;
      return "this is the keyword language (" + std::string(word) +
             "); read it with --notation=keywords, the default, or write it with σ, π, ×, ÷";
    }
  }
  if (token == ":" && previous == ")")
    return "this is the keyword language's projection (A, B): R; read it with --notation=keywords, the default, "
           "or write π A, B (R)";
  if (lookahead == '\\') {
    std::string_view letters = letters_ahead();
    std::string_view nearest;
    std::size_t best = 3;
    for (const notation_symbol& s : notation_symbols())
      if (std::size_t n = s.backslash.empty() || letters.empty() ? best : edits(s.backslash.substr(1), letters); n < best) {
        best = n;
        nearest = s.backslash;
      }
    std::string name = std::string(1, '\\').append(letters);
    return nearest.empty() ? name + " is no backslash name of the notation's (\\sigma, \\pi, \\bowtie, ...)"
                           : name + " is no backslash name of the notation's: did you mean " + std::string(nearest) + "?";
  }
  if (lookahead == '\'') return "the quoted text is not closed: write ' after it (a text holds no ';' and no line end)";
  if (lookahead >= EQ && lookahead <= GE && !expected(yytranslate[lookahead]))
    return "a condition stands in σ's argument or a join's subscript: σ A = 1 (R), R ⨝_{R.A = S.A} S";
  if (expected(yytranslate[LBR]) && !expected(yytranslate[IDENT]) && lookahead != YYEOF)
    for (std::size_t k = depth_; k-- > 0;) {
      int symbol = yystos[states_[k]];
      if (symbol == yytranslate[SIGMA] || symbol == yytranslate[PI] || symbol == yytranslate[RHO] ||
          symbol == yytranslate[GAMMA])
        return std::string(operand_example(symbol));
    }
  if (expected(yytranslate[static_cast<unsigned char>('}')]) && lookahead != '}') return "the subscript's _{ is closed by }";
  for (std::size_t k = depth_; k-- > 0;)
    if (yystos[states_[k]] == yytranslate[GAMMA])
      return "γ takes its keys, then ';', then its aggregates, then its operand in brackets: γ S#; count(*) → N (SP)";
  return {};
}

// The note at a subscript _{ that is open where a "}" could close it.
std::optional<report::note> Parser::unclosed_subscript() {
  if (!can_take(error_state_, yytranslate[static_cast<unsigned char>('}')])) return std::nullopt;
  for (std::size_t k = depth_; k-- > 0;)
    if (yystos[states_[k]] == yytranslate[SUB_OPEN])
      return report::note{scanner_.yyin.position_at(tree_entries_[k].at.start), "this '_{' is not closed"};
  return std::nullopt;
}

// What the mistake probably is, from the token that failed and the one
// before it; or nothing. about_previous: the hint is about the word before.
std::string Parser::hint(int lookahead, std::string_view previous, const source_position& previous_at,
                         const source_position& at, bool& about_previous) {
  std::string_view token = scanner_.yytext;
  if (textbook_) return textbook_hint(lookahead, previous, about_previous);
  auto expected = [this](int symbol) { return can_take(error_state_, symbol); };
  int quote = yytranslate[static_cast<unsigned char>('\'')], name = yytranslate[IDENT];
  // Where a comparison's value must come: a name or a quote, no operator.
  bool value_place = expected(name) && expected(quote) && !expected(yytranslate[MINUS]);
  if (token == "\\")
    if (std::string h = textbook_symbol_hint("\\" + std::string(letters_ahead())); !h.empty()) return h;
  if (!token.empty() && static_cast<unsigned char>(token[0]) >= 0x80)  // a byte, or a whole character
    return character_hint(static_cast<unsigned char>(token[0]),
                          token.size() > 1 ? token.substr(1) : scanner_.yyin.ahead(3), value_place);
  if (starts_like_sql_)
    return "this is SQL; in relational algebra SELECT a, b FROM r WHERE c is written (a, b): REST(r) WHERE c";
  if (token == "-" && scanner_.yyin.ahead(1) == "-") return "comments are written /* ... */, not --";
  if (token == "-" && value_place) return std::string(no_negative_numbers);
  if (token == ":" && previous == ")")
    return "a projection's list ends with '):', with no blank between ')' and ':', as in (A, B): R";
  if (lookahead == IDENT && expected(quote) && !expected(name))
    return "a quoted value is one word: a value with a blank, such as 'New York', cannot be written";
  std::string_view after = scanner_.yyin.ahead(8);
  after.remove_prefix(std::min(after.find_first_not_of(" \t\r\n"), after.size()));
  bool order_by = upper_case(token) == "ORDER" && upper_case(after.substr(0, 3)).starts_with("BY") &&
                  (after.size() == 2 || !lexical::continues_identifier(static_cast<unsigned char>(after[2])));
  if (order_by || (upper_case(previous) == "ORDER" && upper_case(token) == "BY")) {
    about_previous = upper_case(token) == "BY";
    return "ORDER BY is not in the language: a relation's rows have no order; leave it out";
  }
  if (token == "!" && scanner_.yyin.ahead(1) == "=") return "write <> for 'not equal'";
  if (token == "=" && previous == "=") return "write = for 'equal', not ==";
  if (token == "\"") return "values are written in single quotes ('Paris'), names without quotes";
  if (upper_case(token) == "OR" && lookahead == IDENT)
    return "OR is not in the language: write a UNION of two restrictions";
  if (upper_case(token) == "NOT" || upper_case(previous) == "NOT")
    return "NOT is not in the language: write the restriction's operand MINUS the restriction";
  for (std::string_view word : {lookahead == IDENT ? token : std::string_view(), previous}) {
    std::string upper = upper_case(word);
    if (!word.empty() && word != upper && keyword_or_identifier(upper) != IDENT &&
        keyword_or_identifier(word) == IDENT) {
      about_previous = word.data() == previous.data();
      std::string lower = upper;
      for (char& c : lower) c = static_cast<char>(c - 'A' + 'a');
      std::string read_as = about_previous ? "" : ", so '" + std::string(word) + "' is read as a name";
      return "keywords are all upper or all lower case" + read_as + ": write " + upper + " or " + lower;
    }
  }
  if (lookahead == IDENT)
    if (std::string_view k = near_keyword(token, expected); !k.empty()) return "did you mean " + std::string(k) + "?";
  if (std::string_view k = near_keyword(previous, [](int) { return true; }); !k.empty()) {
    about_previous = true;
    return "did you mean " + std::string(k) + "?";
  }
  // A token that starts a file of several starts a line, though the file
  // before may end without a line feed.
  bool other_file = previous_at.file != at.file;
  if (lookahead != YYEOF && expected(0) && (scanner_.yyin.token_starts_line() || other_file))
    return "missing ';' at the end of line " + std::to_string(previous_at.line) +
           (other_file ? " of " + std::string(previous_at.file) : "") + "?";
  // After a field list, a relation and a name start a join: a name at the
  // start of its line, (SNAME): S then SP;, begins the next statement.
  if (std::string_view first = scanner_.yyin.held_before_token(scanner_.yyin.statement_offset());
      is_textbook_unary_word(first.substr(0, std::min(first.find_first_of(" \t\r\n(_"), first.size()))))
    return "this looks like the textbook notation: " + std::string(read_as_textbook);
  if (expected_words(error_state_) == "JOIN" && !previous.empty() && scanner_.yyin.starts_line(previous))
    if (std::string_view before = scanner_.yyin.word_before(previous); !before.empty()) {
      std::string_view between(before.data(), static_cast<std::size_t>(previous.data() - before.data()));
      long line = previous_at.line - static_cast<long>(std::count(between.begin(), between.end(), '\n'));
      return "missing ';' at the end of line " + std::to_string(line) + "?";
    }
  return {};
}

std::string Parser::found(int lookahead) const {
  // A character of several bytes is a token per byte: show it whole.
  std::string token(scanner_.yytext);
  if (token.size() == 1) {
    std::string sequence = token;
    sequence.append(scanner_.yyin.ahead(3));
    if (std::size_t n = utf8_sequence(sequence)) token = sequence.substr(0, n);
  }
  if (lookahead != YYEOF) return "unexpected '" + shown(token) + "'";
  if (scanner_.at_end_of_input()) return "unexpected end of input";
  return scanner_.yytext == ";" ? "unexpected ';'" : "unexpected NUL byte";
}

// The first report of a statement is held back until the statement ends, so
// that the reports of its rest (read as new statements) can be folded into
// it. The report the end of input makes when nothing but blanks and
// comments follow the last ";" says nothing, and ";" alone is a warning.
void Parser::diagnose(report::kind what, int lookahead) {
  if (broken_) {
    ++broken_->folded;
    return;
  }
  // The first token of a statement is read with only the start state on
  // the stack, and the stack holds more until the statement ends.
  bool first = depth_ == start_depth();
  bool alone = what == report::kind::syntax_error && lookahead == YYEOF && first;
  if (alone && scanner_.at_end_of_input()) return;
  if (diagnostics_.quiet()) {  // counted only
    if (!alone) broken_ = broken_statement{};
    return;
  }
  // Positions in the order of the input: the statement, a bracket it left
  // open, the token before the one that failed, that one.
  source_position start = scanner_.yyin.statement_start();
  std::optional<report::note> open_bracket;
  if (what == report::kind::syntax_error && lookahead == YYEOF && !first) open_bracket = unclosed_bracket();
  if (what == report::kind::syntax_error && textbook_ && !open_bracket) open_bracket = unclosed_subscript();
  std::string_view previous = first ? std::string_view() : scanner_.yyin.word_before_token();
  source_position previous_at = start;
  if (!previous.empty()) previous_at = scanner_.yyin.position_at(scanner_.yyin.offset_of_view(previous));
  source_position at = scanner_.yyin.token_position();
  if (alone && scanner_.yytext == ";") return diagnostics_.warning(report::kind::empty_statement, at, "empty statement");
  report r{.what = what, .at = at, .token = std::string(scanner_.yytext)};
  mark(r, scanner_.yyin.token_offset(), scanner_.yytext);
  switch (what) {
    case report::kind::syntax_error: {
      bool about_previous = false;
      std::string h = hint(lookahead, previous, previous_at, at, about_previous);
      if (about_previous) {  // the word the hint is about is where the mistake is
        r.at = previous_at;
        mark(r, scanner_.yyin.offset_of_view(previous), previous);
        std::string next = found(lookahead).substr(std::string_view("unexpected ").size());
        r.message = "'" + std::string(previous) + "' is read as a name here, and " + next + " cannot come after it";
      } else {
        r.message = found(lookahead) + "; expected " + expected_words(error_state_);
      }
      if (!h.empty()) r.hints.push_back(std::move(h));
      break;
    }
    case report::kind::stack_overflow:
      r.message = "the statement nests deeper than the parser's stack of " + std::to_string(max_depth) + " entries";
      break;
    default:
      r.message = "the statement's SQL would be longer than " + std::to_string(max_text) + " characters";
  }
  if (open_bracket) r.notes.push_back(std::move(*open_bracket));
  if (start.file != at.file || start.line < at.line) r.notes.push_back({start, "the statement starts here"});
  broken_ = broken_statement{std::move(r)};
}

// The note at the innermost bracket that the statement opened and did not
// close, when the statement's text up to the failing token is still held:
// read from the statement's start, passing over comments (-- ones too, in
// plain SQL).
std::optional<report::note> Parser::unclosed_bracket() {
  Input& in = scanner_.yyin;
  std::uint64_t from = in.statement_offset();
  std::string_view text = in.held_before_token(from);
  std::vector<std::size_t> open;
  for (std::size_t k = 0; k < text.size(); ++k) {
    if (text.substr(k).starts_with(lexical::comment_start)) {
      std::size_t end = text.find(lexical::comment_end, k + 2);
      if (end == std::string_view::npos) break;
      k = end + 1;
    } else if (script_.dialect.plain_sql && text.substr(k).starts_with(lexical::line_comment_start)) {
      k = std::min(text.find('\n', k), text.size());
    } else if (text[k] == '(' || text[k] == '[') {
      open.push_back(k);
    } else if (text[k] == ')' || text[k] == ']') {
      if (!open.empty()) open.pop_back();
    }
  }
  if (open.empty()) return std::nullopt;
  return report::note{in.position_at(from + open.back()), "this '" + std::string(1, text[open.back()]) + "' is not closed"};
}

// The line the report is about and the width of its text, as long as the
// line is held.
void Parser::mark(report& r, std::uint64_t offset, std::string_view text) const {
  r.source = scanner_.yyin.line_at(offset);
  r.width = std::max<std::size_t>(1, lexical::characters_in(text));
}

// What the steps found, at the statement's start, once its parse ends. The
// rest of a broken statement, which the default dialect reads as a statement
// of its own, is none the user wrote: its findings are folded into the
// statement's report, which comes first.
void Parser::write_findings() {
  if (script_.findings.empty()) return;
  if (broken_) {
    broken_->folded += static_cast<int>(script_.findings.size());
    script_.findings.clear();
    return;
  }
  source_position start = scanner_.yyin.statement_start();
  for (const sql_script::finding& f : script_.findings) {
    report r{.what = report::kind::finding,
             .level = f.error ? report::severity::error : report::severity::warning,
             .at = start,
             .message = f.message};
    r.source = scanner_.yyin.line_at(scanner_.yyin.statement_offset());
    diagnostics_.write(std::move(r));
  }
  script_.findings.clear();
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

void Parser::write_diagnostic(broken_statement& broken, long rest_ends_at) {
  report& r = broken.first;
  if (broken.folded > 0 && rest_ends_at > 0)
    r.skipped = "the rest of the statement, up to line " + std::to_string(rest_ends_at) + ", was skipped";
  else if (broken.folded > 0)
    r.skipped = "the rest of the statement was skipped";
  diagnostics_.write(std::move(r));
}

}  // namespace relsql
