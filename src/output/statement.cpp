#include "output/statement.h"

#include "sqlgen/productions.h"

namespace relsql {

namespace {

bool is_white(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

void print_statement(std::string& text, Output& sql) {
  word_wrap(text, 80);
  sql.put('\n');
  sql.write(text);
  sql.write(";\n\n");
}

}  // namespace

std::size_t get_word(std::string& text, std::size_t pos) {
  std::size_t end = pos;
  for (; end < text.size() && is_white(text[end]); ++end)
    if (text[end] == '\t' || text[end] == '\n') text[end] = ' ';
  while (end < text.size() && !is_white(text[end])) ++end;
  return end - pos;
}

std::string& word_wrap(std::string& text, std::size_t width) {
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
