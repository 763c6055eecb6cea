// Join: operands separated by JOIN under one WHERE clause, written as one
// query over a FROM list.
#include <string>

#include "sqlgen/productions.h"

namespace relsql {

// 8  rel : join_expr
// from_part is the query's tail after "*" with a blank more, which a
// projection over the bracketed join reuses.
void rel_8(rel_expr& out) {
  out.is_query = true;
  out.opaque = true;
  out.text.prepend(select_all, " ");
  out.from_part = {.begin = select_all.size(), .end = out.text.size(), .after = " "};
  out.kind = join_or_restriction;
}

// 11  join_expr : join_chain where_clause
void join_expr_11(rel_expr& out, rel_expr& where_clause) {
  out.text.prepend("from ");
  out.text.append(" ", where_clause.text);
}

namespace {

// In plain SQL a bracketed operand without an alias is named by its place.
void name_operand(rel_expr& operand, int place, const sql_dialect& d) {
  if (d.plain_sql && operand.text.view().starts_with('(') && alias_of(operand).empty())
    operand.text.append(" j", std::to_string(place), d.alias_mark);
}

}  // namespace

// 12  join_chain : join_operand JOIN join_operand
// 13  join_chain : join_chain JOIN join_operand
void join_operands(rel_expr& out, int production, rel_expr& operand, sql_script& script) {
  if (production == 12) {
    name_operand(out, 1, script.dialect);
    out.join_operands = 1;
  }
  name_operand(operand, ++out.join_operands, script.dialect);
  mergefields(out, operand);
  join_texts(out.text, operand.text, ",");
}

}  // namespace relsql
