// Printing a finished statement of the default script: an empty line, the
// SQL wrapped below 80 columns, ";" and an empty line. (The plain
// dialects' SQL is written from the tree: sqlgen/writer.h.)
#include <span>

#include "output/wrap.h"
#include "sqlgen/steps.h"

namespace relsql {

namespace {

void print_statement(rel_expr& statement, sql_script& script) {
  if (script.statement_sql) *script.statement_sql = statement.text.view();
  std::span<char> text = statement.text.chars();
  word_wrap(text, 80);
  script.out.put('\n');
  script.out.write(std::string_view(text.data(), text.size()));
  script.out.write(";\n\n");
}

}  // namespace

// statement : rel
void statement_of_rel(rel_expr& out, sql_script& script) { print_statement(out, script); }

// statement : setexpr
void statement_of_set(rel_expr& out, sql_script& script) {
  write_product_text(out);
  print_statement(out, script);
}

}  // namespace relsql
