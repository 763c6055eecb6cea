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

void print_statement(std::string& text, Output& sql) {
  word_wrap(text, 80);
  sql.put('\n');
  sql.write(text);
  sql.write(";\n\n");
}

}  // namespace

std::size_t get_word(std::string& text, std::size_t pos) {
  char* start = text.data() + pos;
  char* end = text.data() + text.size();
  char* p = start;
  for (; p != end && is_white(*p); ++p)
    if (*p == '\t' || *p == '\n') *p = ' ';
  while (p != end && !is_white(*p)) ++p;
  return static_cast<std::size_t>(p - start);
}

std::string& word_wrap(std::string& text, std::size_t width) {
  // Most statements fit on one line; then only tabs and line feeds change.
  if (text.size() < width && text.find('\t') == std::string::npos &&
      text.find('\n') == std::string::npos)
    return text;
  std::size_t line_start = 0, placed = 0;
  for (;;) {
    std::size_t w = get_word(text, line_start + placed);
    if (w == 0) return text;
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
void statement_1(rel_expr& out, Output& sql) { print_statement(out.text, sql); }

// 2  statement : setexpr
void statement_2(rel_expr& out, Output& sql) { print_statement(out.text, sql); }

}  // namespace relsql
