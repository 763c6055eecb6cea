// Set operators: UNION, INTERSECT and MINUS over every combination of rel and
// setexpr operands.
#include <string>

#include "sqlgen/productions.h"

namespace relsql {

namespace {

enum operand_symbol { rel, setexpr };

struct set_operator {
  std::string_view word;  // empty: the dialect's set difference
  std::string_view wrap;  // how a bare relation reference becomes a query, in brackets
  std::string_view word_in(const sql_dialect& d) const { return word.empty() ? d.minus : word; }
};
constexpr set_operator union_op{"UNION", "(Select * from "};
constexpr set_operator intersect_op{"INTERSECT", "(Select distinct * from "};
constexpr set_operator minus_op{"", "(Select distinct * from "};

// What an operand is put between beside the operator.
struct enclosure {
  std::string_view before, after;
};

// Some engines evaluate all set operators at one precedence from left to
// right, others let INTERSECT bind tighter: an operand made by a different
// set operator is bracketed to keep the grouping the grammar chose. Where a
// set operand may not be bracketed (SQLite), it becomes a derived table, and
// so does an expression already in brackets (query_of_brackets).
enclosure enclosure_of(const rel_expr& operand, operand_symbol symbol, std::string_view word, const set_operator& op,
                       const sql_dialect& d) {
  bool brackets = d.bracketed_set_operands;
  if (symbol == rel && !operand.is_query) return brackets ? enclosure{op.wrap, ")"} : enclosure{op.wrap.substr(1), {}};
  if (symbol == setexpr && !operand.set_operator.empty() && operand.set_operator != word)
    return brackets ? enclosure{"(", ")"} : enclosure{"Select * from (", ") u_"};
  return {};
}

void enclose_operand(rel_expr& operand, operand_symbol symbol, std::string_view word, const set_operator& op,
                     const sql_dialect& d) {
  if (symbol == rel && query_of_brackets(operand, d)) return;
  enclosure e = enclosure_of(operand, symbol, word, op, d);
  if (!e.before.empty()) operand.text.enclose(e.before, e.after);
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
void set_operation(rel_expr& out, int production, rel_expr& right, sql_script& script) {
  const set_production& p = set_productions[production - first_set_production];
  const sql_dialect& d = script.dialect;
  std::string_view word = p.op.word_in(d);
  if (!out.fields.empty() && !right.fields.empty()) {  // both field lists are known
    std::size_t n = out.fields.names().size(), m = right.fields.names().size();
    if (n != m)
      script.findings.push_back({false, cat("the operands of ", word, " have ", std::to_string(n), " and ",
                                            std::to_string(m), " fields; a set operator needs as many on both sides")});
  }
  write_product_text(out);
  write_product_text(right);
  enclose_operand(out, p.left, word, p.op, d);
  enclose_operand(right, p.right, word, p.op, d);
  join_texts(out.text, right.text, " ", word, " ");
  out.no_merge = true;
  out.set_operator = word;
}

}  // namespace relsql
