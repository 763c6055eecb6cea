// Set operators: UNION, INTERSECT and MINUS over every combination of rel and
// setexpr operands.
#include "sqlgen/productions.h"

namespace relsql {

namespace {

enum operand_symbol { rel, setexpr };

struct set_operator {
  std::string_view word;
  std::string_view wrap;  // how a bare relation reference becomes a query
};
constexpr set_operator union_op{"UNION", "(Select * from "};
constexpr set_operator intersect_op{"INTERSECT", "(Select distinct * from "};
constexpr set_operator minus_op{"MINUS", "(Select distinct * from "};

// The target client evaluates all set operators at one precedence from left
// to right, so an operand made by a different set operator is bracketed to
// keep the grouping the grammar chose.
std::string_view opening(const rel_expr& operand, operand_symbol symbol, const set_operator& op) {
  if (symbol == rel && operand.is_query == 0) return op.wrap;
  if (symbol == setexpr && !operand.set_operator.empty() && operand.set_operator != op.word) return "(";
  return {};
}

void set_operation(rel_expr& out, operand_symbol left, const set_operator& op,
                   rel_expr& right, operand_symbol right_symbol) {
  write_product_text(out);
  write_product_text(right);
  std::string_view left_open = opening(out, left, op), right_open = opening(right, right_symbol, op);
  if (!left_open.empty()) out.text.enclose(left_open, ")");
  if (!right_open.empty()) right.text.enclose(right_open, ")");
  join_texts(out.text, right.text, " ", op.word, " ");
  out.no_merge = 1;
  out.set_operator = op.word;
}

}  // namespace

// 16  setexpr : rel UNION rel
void setexpr_16(rel_expr& out, rel_expr& right) { set_operation(out, rel, union_op, right, rel); }
// 17  setexpr : rel UNION setexpr
void setexpr_17(rel_expr& out, rel_expr& right) { set_operation(out, rel, union_op, right, setexpr); }
// 18  setexpr : setexpr UNION rel
void setexpr_18(rel_expr& out, rel_expr& right) { set_operation(out, setexpr, union_op, right, rel); }
// 19  setexpr : setexpr UNION setexpr
void setexpr_19(rel_expr& out, rel_expr& right) { set_operation(out, setexpr, union_op, right, setexpr); }

// 20  setexpr : rel INTERSECT rel
void setexpr_20(rel_expr& out, rel_expr& right) { set_operation(out, rel, intersect_op, right, rel); }
// 21  setexpr : rel INTERSECT setexpr
void setexpr_21(rel_expr& out, rel_expr& right) { set_operation(out, rel, intersect_op, right, setexpr); }
// 22  setexpr : setexpr INTERSECT rel
void setexpr_22(rel_expr& out, rel_expr& right) { set_operation(out, setexpr, intersect_op, right, rel); }
// 23  setexpr : setexpr INTERSECT setexpr
void setexpr_23(rel_expr& out, rel_expr& right) { set_operation(out, setexpr, intersect_op, right, setexpr); }

// 24  setexpr : rel MINUS rel
void setexpr_24(rel_expr& out, rel_expr& right) { set_operation(out, rel, minus_op, right, rel); }
// 25  setexpr : rel MINUS setexpr
void setexpr_25(rel_expr& out, rel_expr& right) { set_operation(out, rel, minus_op, right, setexpr); }
// 26  setexpr : setexpr MINUS rel
void setexpr_26(rel_expr& out, rel_expr& right) { set_operation(out, setexpr, minus_op, right, rel); }
// 27  setexpr : setexpr MINUS setexpr
void setexpr_27(rel_expr& out, rel_expr& right) { set_operation(out, setexpr, minus_op, right, setexpr); }

}  // namespace relsql
