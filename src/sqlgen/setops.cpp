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
  if (symbol == rel && !operand.is_query) return op.wrap;
  if (symbol == setexpr && !operand.set_operator.empty() && operand.set_operator != op.word) return "(";
  return {};
}

// The set-operator productions: the operand symbols and the operator.
struct set_production {
  int number;
  operand_symbol left;
  const set_operator& op;
  operand_symbol right;
};
constexpr set_production set_productions[] = {
    {16, rel, union_op, rel},     {17, rel, union_op, setexpr},
    {18, setexpr, union_op, rel}, {19, setexpr, union_op, setexpr},
    {20, rel, intersect_op, rel}, {21, rel, intersect_op, setexpr},
    {22, setexpr, intersect_op, rel}, {23, setexpr, intersect_op, setexpr},
    {24, rel, minus_op, rel},     {25, rel, minus_op, setexpr},
    {26, setexpr, minus_op, rel}, {27, setexpr, minus_op, setexpr},
};
constexpr int first_set_production = set_productions[0].number;

constexpr bool numbered_in_order() {
  for (std::size_t k = 0; k < std::size(set_productions); ++k)
    if (set_productions[k].number != first_set_production + static_cast<int>(k)) return false;
  return true;
}
static_assert(numbered_in_order());

}  // namespace

// 16-27  setexpr : rel|setexpr UNION|INTERSECT|MINUS rel|setexpr
// (set_productions gives each production's operand symbols and operator)
void set_operation(rel_expr& out, int production, rel_expr& right) {
  const set_production& p = set_productions[production - first_set_production];
  write_product_text(out);
  write_product_text(right);
  std::string_view left_open = opening(out, p.left, p.op), right_open = opening(right, p.right, p.op);
  if (!left_open.empty()) out.text.enclose(left_open, ")");
  if (!right_open.empty()) right.text.enclose(right_open, ")");
  join_texts(out.text, right.text, " ", p.op.word, " ");
  out.no_merge = true;
  out.set_operator = p.op.word;
}

}  // namespace relsql
