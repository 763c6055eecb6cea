// Printing a finished statement: an empty line, the SQL wrapped below 80
// columns, ";" and an empty line.
#include "output/wrap.h"
#include "sqlgen/productions.h"

namespace relsql {

namespace {

void print_statement(std::span<char> text, Output& sql) {
  word_wrap(text, 80);
  sql.put('\n');
  sql.write(std::string_view(text.data(), text.size()));
  sql.write(";\n\n");
}

}  // namespace

// 1  statement : rel
void statement_1(rel_expr& out, Output& sql) { print_statement(out.text.chars(), sql); }

// 2  statement : setexpr
void statement_2(rel_expr& out, Output& sql) {
  write_product_text(out);
  print_statement(out.text.chars(), sql);
}

}  // namespace relsql
