// Cross product: TIMES, flattened into one query over "cross join" when both
// sides are projections of named relations, generic subqueries otherwise.
#include "sqlgen/productions.h"

namespace relsql {

namespace {

// How an operand's text opens as a subquery; it closes with ")".
std::string_view subquery_opening(const rel_expr& operand, bool is_rel) {
  return is_rel && !operand.is_query ? "(Select distinct * from " : "(";
}

bool flattenable(const rel_expr& operand) { return !operand.opaque && !operand.fields.empty(); }

// Both operands' select lists and relation names form one query; out's
// cross_from holds the left operand's relation names. Its text is written
// when read (write_product_text).
void flattened(rel_expr& out, rel_expr& right) {
  mergefields(out, right);
  out.no_merge = false;
  append(out.select_list, ",", right.select_list);
  append(out.cross_from, " cross join ", from_part_text(right));
  out.text.clear();
  out.text_pending = true;
  out.set_operator = {};
}

void generic(rel_expr& out, bool left_is_rel, rel_expr& right, bool right_is_rel) {
  write_product_text(out);
  write_product_text(right);
  mergefields(out, right);
  out.no_merge = true;
  out.text.prepend("Select distinct * from ", subquery_opening(out, left_is_rel));
  right.text.enclose(subquery_opening(right, right_is_rel), ")");
  join_texts(out.text, right.text, ") cross join ");
  out.set_operator = {};
}

}  // namespace

// 28  setexpr : rel TIMES rel
void setexpr_28(rel_expr& out, rel_expr& right) {
  if (flattenable(out) && flattenable(right)) {
    out.cross_from = from_part_text(out);
    flattened(out, right);
  } else {
    generic(out, true, right, true);
  }
}

// 29  setexpr : rel TIMES setexpr  (the right operand is always a division)
void setexpr_29(rel_expr& out, rel_expr& right) { generic(out, true, right, false); }

// 30  setexpr : setexpr TIMES rel
void setexpr_30(rel_expr& out, rel_expr& right) {
  if (!out.no_merge && flattenable(right))
    flattened(out, right);
  else
    generic(out, false, right, true);
}

// 31  setexpr : setexpr TIMES setexpr
void setexpr_31(rel_expr& out, rel_expr& right) { generic(out, false, right, false); }

}  // namespace relsql
