// Cross product: TIMES, flattened into one query over "cross join" when both
// sides are projections of named relations, generic subqueries otherwise.
#include "sqlgen/steps.h"
#include "text/lexical.h"

namespace relsql {

namespace {

constexpr std::string_view cross_join = " cross join ";

// Whether the FROM list of a flattened product exposes a name, a relation's
// or the alias after it, as SQL compares them: without case unless quoted.
bool exposes(std::string_view from_list, std::string_view name) {
  for (std::size_t start = 0;;) {
    std::size_t end = std::min(from_list.find(cross_join, start), from_list.size());
    std::string_view item = from_list.substr(start, end - start);
    std::string_view exposed = item.substr(item.rfind(' ') + 1);  // the whole item when it has no alias
    bool quoted = !lexical::starts_identifier(static_cast<unsigned char>(name[0]));
    if (quoted ? exposed == name : same_name_but_case(exposed, name)) return true;
    if (end == from_list.size()) return false;
    start = end + cross_join.size();
  }
}

// How an operand's text opens as a subquery; it closes with ")".
std::string_view subquery_opening(const rel_expr& operand, bool is_rel) {
  return is_rel && !operand.is_query ? "(Select distinct * from " : "(";
}

bool flattenable(const rel_expr& operand) { return !operand.opaque && !operand.fields.empty(); }

// Both operands' select lists and relation names form one query; out's
// select_list and cross_from hold the left operand's. Its text is written
// when read (write_product_text). A relation the FROM list names already
// (a product of a relation with itself) is named twice with no alias to
// tell the two apart: the finding says how to write the statement so that
// it runs.
void flattened(rel_expr& out, rel_expr& right, sql_script& script) {
  mergefields(out, right);
  out.no_merge = false;
  std::string relation = from_part_text(right);
  if (exposes(out.cross_from, relation))
    script.findings.push_back(
        {false, cat(relation, " is on both sides of TIMES, and the SQL names it twice (", relation, cross_join, relation,
                    "), which every engine refuses without an alias for each: write a side in brackets, [(",
                    select_list_of(right), "): ", relation, "], to make it a subquery")});
  append(out.select_list, ",", select_list_of(right));
  append(out.cross_from, cross_join, relation);
  out.text.clear();
  out.text_pending = true;
  out.set_operator = {};
}

constexpr std::string_view product_of_subqueries = "Select distinct * from (";

void generic(rel_expr& out, bool left_is_rel, rel_expr& right, bool right_is_rel) {
  write_product_text(out);
  write_product_text(right);
  mergefields(out, right);
  out.no_merge = true;
  out.text.enclose(subquery_opening(out, left_is_rel), ")");
  right.text.enclose(subquery_opening(right, right_is_rel), ")");
  join_texts(out.text, right.text, " cross join ");
  out.text.prepend(product_of_subqueries.substr(0, product_of_subqueries.size() - 1));
  out.set_operator = {};
}

}  // namespace

// setexpr : rel|setexpr TIMES rel|setexpr
// Two projections of named relations flatten into one query, and so does a
// flattened product with another such projection on its right; a division
// (the only setexpr a right operand can be) never flattens.
void product_of(rel_expr& out, operand_symbol left, operand_symbol right, rel_expr& operand, sql_script& script) {
  if (left == rel && right == rel && flattenable(out) && flattenable(operand)) {
    out.select_list = select_list_of(out);
    out.cross_from = from_part_text(out);
    flattened(out, operand, script);
  } else if (left == setexpr && right == rel && !out.no_merge && flattenable(operand)) {
    flattened(out, operand, script);
  } else {
    generic(out, left == rel, operand, right == rel);
  }
}

}  // namespace relsql
