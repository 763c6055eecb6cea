// Cross product: TIMES, flattened into one query over "cross join" when both
// sides are projections of named relations, generic subqueries otherwise.
#include "sqlgen/steps.h"

namespace relsql {

namespace {

// How an operand's text opens as a subquery; it closes with ")".
std::string_view subquery_opening(const rel_expr& operand, bool is_rel) {
  return is_rel && !operand.is_query ? "(Select distinct * from " : "(";
}

bool flattenable(const rel_expr& operand) { return !operand.opaque && !operand.fields.empty(); }

// Both operands' select lists and relation names form one query; out's
// select_list and cross_from hold the left operand's. Its text is written
// when read (write_product_text).
void flattened(rel_expr& out, rel_expr& right, const sql_dialect& d) {
  mergefields(out, right);
  out.no_merge = false;
  append(out.select_list, ",", product_select_list(right, d));
  append(out.cross_from, " cross join ", from_part_text(right));
  out.text.clear();
  out.text_pending = true;
  out.set_operator = {};
}

// Makes an operand's text a subquery in brackets; in plain SQL it is named
// alias, and a bracketed rel needs no more brackets (one with an alias is a
// FROM item as it stands).
void make_subquery(rel_expr& operand, bool is_rel, std::string_view alias, const sql_dialect& d) {
  if (d.plain_sql && is_rel && in_brackets(operand)) {
    if (alias_of(operand).empty()) operand.text.append(" ", alias, d.alias_mark);
    return;
  }
  operand.text.enclose(subquery_opening(operand, is_rel), ")");
  if (d.plain_sql) operand.text.append(" ", alias, d.alias_mark);
}

void generic(rel_expr& out, bool left_is_rel, rel_expr& right, bool right_is_rel, const sql_dialect& d) {
  write_product_text(out);
  write_product_text(right);
  mergefields(out, right);
  out.no_merge = true;
  make_subquery(out, left_is_rel, "l", d);
  make_subquery(right, right_is_rel, "r", d);
  join_texts(out.text, right.text, " cross join ");
  out.text.prepend("Select distinct * from ");
  out.set_operator = {};
}

}  // namespace

// setexpr : rel|setexpr TIMES rel|setexpr
// Two projections of named relations flatten into one query, and so does a
// flattened product with another such projection on its right; a division
// (the only setexpr a right operand can be) never flattens.
void product_of(rel_expr& out, operand_symbol left, operand_symbol right, rel_expr& operand, sql_script& script) {
  if (left == rel && right == rel && flattenable(out) && flattenable(operand)) {
    out.select_list = product_select_list(out, script.dialect);
    out.cross_from = from_part_text(out);
    flattened(out, operand, script.dialect);
  } else if (left == setexpr && right == rel && !out.no_merge && flattenable(operand)) {
    flattened(out, operand, script.dialect);
  } else {
    generic(out, left == rel, operand, right == rel, script.dialect);
  }
}

}  // namespace relsql
