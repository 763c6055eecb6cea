// The lexical classes of the statement language: blanks, the characters of
// names, letters and digits, the length of a UTF-8 character, where
// comments and statements end, and names compared without case. The
// scanner, the hints, the reports, the checks, the SQL steps and the line
// editor read them here, so that they agree. text/ is the ground floor, which every layer may include;
// this header includes none of relsql's.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace relsql::lexical {

// Byte classes, looked up once per byte: a table beats a chain of tests on
// the scanner's per-character path. A name starts with a letter, a digit or
// "." and goes on with those and "#".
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
inline constexpr std::array<byte_class, 256> classes = make_classes();

constexpr bool is_blank(unsigned char c) { return classes[c] == blank; }
constexpr bool starts_identifier(unsigned char c) { return classes[c] == ident_start; }
// ident_start and ident_more are the last classes, so one comparison tells.
constexpr bool continues_identifier(unsigned char c) { return classes[c] >= ident_start; }

constexpr bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
constexpr bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || is_lower(c); }
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr char upper_case(char c) { return is_lower(c) ? static_cast<char>(c - 'a' + 'A') : c; }
inline std::string upper_case(std::string_view word) {
  std::string upper(word);
  for (char& c : upper) c = upper_case(c);
  return upper;
}

// Whether a name is a number: digits, with at most one "." among or before
// them (100, 1.5, .5). Most names are told apart by their first character,
// which spares them the search for a dot.
constexpr bool is_number(std::string_view s) {
  if (s.empty() || !(is_digit(s[0]) || s[0] == '.')) return false;
  auto digits = [](std::string_view d) {
    for (char c : d)
      if (!is_digit(c)) return false;
    return true;
  };
  std::size_t dot = s.find('.');
  if (dot == std::string_view::npos) return digits(s);
  return s.size() > 1 && digits(s.substr(0, dot)) && digits(s.substr(dot + 1));
}

// Whether a byte is one of a UTF-8 character's later bytes, and the number
// of characters of a text by that count.
constexpr bool continues_character(unsigned char c) { return (c & 0xc0) == 0x80; }
constexpr std::size_t characters_in(std::string_view text) {
  std::size_t n = 0;
  for (char c : text) n += !continues_character(static_cast<unsigned char>(c));
  return n;
}

// The length of the UTF-8 character that a byte leads: 2 to 4, or 0 for a
// byte that leads none (ASCII, a continuation byte, an overlong lead).
constexpr std::size_t utf8_length(unsigned char lead) {
  return lead >= 0xc2 && lead <= 0xdf ? 2 : lead >= 0xe0 && lead <= 0xef ? 3 : lead >= 0xf0 && lead <= 0xf4 ? 4 : 0;
}

inline constexpr std::string_view comment_start = "/*", comment_end = "*/";
// SQL's comment to the end of the line, which the plain-SQL dialects read.
inline constexpr std::string_view line_comment_start = "--";
inline constexpr char statement_end = ';';

// Where text read so far stands: inside a statement that has not ended,
// inside a comment. A shell reads its lines through one to tell whether a
// statement goes on, as the scanner will read them: ";" ends a statement,
// any other text outside comments begins or continues one. With
// line_comments, "--" starts a comment to the end of the line, as it does
// in the plain-SQL dialects.
struct statement_progress {
  bool line_comments = false;
  bool in_statement = false;
  bool in_comment = false;
  bool in_line_comment = false;

  constexpr void read(std::string_view text) {
    for (std::size_t k = 0; k < text.size(); ++k) {
      std::string_view rest = text.substr(k);
      if (in_line_comment) {
        in_line_comment = text[k] != '\n';
      } else if (in_comment) {
        if (rest.starts_with(comment_end)) in_comment = false, ++k;
      } else if (rest.starts_with(comment_start)) {
        in_comment = true;
        ++k;
      } else if (line_comments && rest.starts_with(line_comment_start)) {
        in_line_comment = true;
        ++k;
      } else if (text[k] == statement_end || text[k] == '\0') {  // NUL ends one too
        in_statement = false;
      } else if (!is_blank(static_cast<unsigned char>(text[k]))) {
        in_statement = true;
      }
    }
  }
  // Whether the text read so far ends where a new statement may start.
  constexpr bool complete() const { return !in_statement && !in_comment; }
};

}  // namespace relsql::lexical

namespace relsql {

// Whether two names are the same but for the case of their letters, as the
// engines compare names written without quotes. Always inline, even where
// the compiler finds the caller large: the checks compare a name with every
// field in scope, and most pairs differ in length.
[[gnu::always_inline]] inline bool same_name_but_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  return std::equal(a.begin(), a.end(), b.begin(),
                    [](char x, char y) { return x == y || lexical::upper_case(x) == lexical::upper_case(y); });
}

}  // namespace relsql
