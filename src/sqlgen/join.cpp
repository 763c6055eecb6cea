// Join: operands separated by JOIN under one WHERE clause, written as one
// query over a FROM list.
#include <string>

#include "sqlgen/steps.h"

namespace relsql {

// rel : join_expr
// from_part is the query's tail after "*" with a blank more, which a
// projection over the bracketed join reuses.
void query_of_join(rel_expr& out) {
  out.is_query = true;
  out.opaque = true;
  out.text.prepend(select_all, " ");
  out.from_part = {.begin = select_all.size(), .end = out.text.size(), .after = " "};
  out.kind = join_or_restriction;
}

// join_expr : join_chain where_clause
void join_where(rel_expr& out, rel_expr& where_clause) {
  out.text.prepend("from ");
  out.text.append(" ", where_clause.text);
}

// join_chain : join_chain JOIN join_operand
void join_next(rel_expr& out, rel_expr& operand, sql_script&) {
  mergefields(out, operand);
  join_texts(out.text, operand.text, ",");
}

// join_chain : join_operand JOIN join_operand
void join_first(rel_expr& out, rel_expr& operand, sql_script& script) { join_next(out, operand, script); }

}  // namespace relsql
