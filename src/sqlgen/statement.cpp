// Printing a finished statement: an empty line, the SQL wrapped below 80
// columns, ";" and an empty line.
#include "output/wrap.h"
#include "sqlgen/productions.h"

namespace relsql {

namespace {

void print_statement(rel_expr& statement, sql_script& script) {
  if (!script.failure.empty()) {  // a statement that is no query, in plain SQL
    script.out.write("/* ");
    script.out.write(script.failure);
    script.out.write(" */\n");
    return;
  }
  std::span<char> text = statement.text.chars();
  word_wrap(text, 80);
  script.out.put('\n');
  script.out.write(std::string_view(text.data(), text.size()));
  script.out.write(";\n\n");
  if (script.statement_sql) script.statement_sql->assign(text.data(), text.size());
}

}  // namespace

// 1  statement : rel
// In plain SQL a bare relation becomes a query of it, and so does an
// expression in brackets that has an alias or that the dialect cannot
// take in brackets.
void statement_1(rel_expr& out, sql_script& script) {
  const sql_dialect& d = script.dialect;
  if (d.plain_sql && out.kind == reference) {
    out.text.prepend(select_all, " from");
  } else {
    query_of_brackets(out, d);
  }
  print_statement(out, script);
}

// 2  statement : setexpr
void statement_2(rel_expr& out, sql_script& script) {
  write_product_text(out);
  print_statement(out, script);
}

}  // namespace relsql
