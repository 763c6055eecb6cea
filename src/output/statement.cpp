#include "output/statement.h"

#include <array>

#include "sqlgen/productions.h"

namespace relsql {

namespace {

constexpr std::array<bool, 256> make_white() {
  std::array<bool, 256> t{};
  for (unsigned char c : {' ', '\t', '\n', '\v', '\f', '\r'}) t[c] = true;
  return t;
}
constexpr std::array<bool, 256> white = make_white();

bool is_white(char c) { return white[static_cast<unsigned char>(c)]; }

void print_statement(std::span<char> text, Output& sql) {
  word_wrap(text, 80);
  sql.put('\n');
  sql.write(std::string_view(text.data(), text.size()));
  sql.write(";\n\n");
}

}  // namespace

std::size_t get_word(std::span<char> text, std::size_t pos) {
  char* start = text.data() + pos;
  char* end = text.data() + text.size();
  char* p = start;
  for (; p != end && is_white(*p); ++p)
    if (*p == '\t' || *p == '\n') *p = ' ';
  while (p != end && !is_white(*p)) ++p;
  return static_cast<std::size_t>(p - start);
}

namespace {

bool has_white_other_than_blank(std::string_view text) {
  for (char c : {'\t', '\n', '\v', '\f', '\r'})
    if (text.find(c) != std::string_view::npos) return true;
  return false;
}

// word_wrap for a text whose only white space is blanks, which is what
// generated SQL holds: each line breaks at the first blank of the last blank
// run that starts within the width, or, when the first segment alone is too
// wide, at the first blank run after it.
void wrap_at_blanks(std::span<char> chars, std::size_t width) {
  std::string_view text(chars.data(), chars.size());
  for (std::size_t start = 0; text.size() - start >= width;) {
    std::size_t at = start + width - 1;
    while (at > start && !(text[at] == ' ' && text[at - 1] != ' ')) --at;
    if (at == start) {  // no segment but the first fits: break after it
      at = text.find_first_not_of(' ', start);
      at = at == std::string_view::npos ? at : text.find(' ', at);
      if (at == std::string_view::npos) break;
    }
    chars[at] = '\n';
    start = at + 1;
  }
}

}  // namespace

void word_wrap(std::span<char> text, std::size_t width) {
  if (!has_white_other_than_blank(std::string_view(text.data(), text.size()))) return wrap_at_blanks(text, width);
  std::size_t line_start = 0, placed = 0;
  for (;;) {
    std::size_t w = get_word(text, line_start + placed);
    if (w == 0) return;
    if (placed + w < width || placed == 0) {
      placed += w;
    } else {
      text[line_start + placed] = '\n';
      line_start += placed + 1;
      placed = 0;
    }
  }
}

// 1  statement : rel
void statement_1(rel_expr& out, Output& sql) { print_statement(out.text.chars(), sql); }

// 2  statement : setexpr
void statement_2(rel_expr& out, Output& sql) {
  write_product_text(out);
  print_statement(out.text.chars(), sql);
}

}  // namespace relsql
