// Set operators: UNION, INTERSECT and MINUS over every combination of rel and
// setexpr operands.
#include <string>

#include "sqlgen/steps.h"

namespace relsql {

namespace {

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

// The client evaluates all set operators at one precedence from left to
// right: an operand made by a different set operator is bracketed to keep
// the grouping the grammar chose.
enclosure enclosure_of(const rel_expr& operand, operand_symbol symbol, std::string_view word, const set_operator& op) {
  if (symbol == rel && !operand.is_query) return {op.wrap, ")"};
  if (symbol == setexpr && !operand.set_operator.empty() && operand.set_operator != word) return {"(", ")"};
  return {};
}

void enclose_operand(rel_expr& operand, operand_symbol symbol, std::string_view word, const set_operator& op) {
  enclosure e = enclosure_of(operand, symbol, word, op);
  if (!e.before.empty()) operand.text.enclose(e.before, e.after);
}

// The operation of one set operator.
void set_operation(rel_expr& out, operand_symbol left, const set_operator& op, operand_symbol right_symbol,
                   rel_expr& right, sql_script& script) {
  const sql_dialect& d = script.dialect;
  std::string_view word = op.word_in(d);
  if (!script.names_checked && !out.fields.empty() && !right.fields.empty()) {  // both field lists are known
    std::size_t n = out.fields.names().size(), m = right.fields.names().size();
    if (n != m)
      script.findings.push_back({false, cat("the operands of ", word, " have ", std::to_string(n), " and ",
                                            std::to_string(m), " fields; a set operator needs as many on both sides")});
  }
  write_product_text(out);
  write_product_text(right);
  enclose_operand(out, left, word, op);
  enclose_operand(right, right_symbol, word, op);
  join_texts(out.text, right.text, " ", word, " ");
  out.no_merge = true;
  out.set_operator = word;
}

}  // namespace

// setexpr : rel|setexpr UNION rel|setexpr
void union_of(rel_expr& out, operand_symbol left, operand_symbol right, rel_expr& operand, sql_script& script) {
  set_operation(out, left, union_op, right, operand, script);
}

// setexpr : rel|setexpr INTERSECT rel|setexpr
void intersect_of(rel_expr& out, operand_symbol left, operand_symbol right, rel_expr& operand, sql_script& script) {
  set_operation(out, left, intersect_op, right, operand, script);
}

// setexpr : rel|setexpr MINUS rel|setexpr
void minus_of(rel_expr& out, operand_symbol left, operand_symbol right, rel_expr& operand, sql_script& script) {
  set_operation(out, left, minus_op, right, operand, script);
}

}  // namespace relsql
