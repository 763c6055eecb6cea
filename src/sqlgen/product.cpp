// Cross product: TIMES, flattened into one query over "cross join" when both
// sides are projections of named relations, generic subqueries otherwise.
#include "check/schema.h"
#include "sqlgen/steps.h"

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

// The alias of a relation that the FROM list names already, which no engine
// takes twice: the relation's name with a number (S2_), or t with one for
// a name that is no plain identifier, the first such the list lacks.
std::string alias_of_repeated(std::string_view from_list, std::string_view relation, const sql_dialect& d) {
  bool plain = std::all_of(relation.begin(), relation.end(), [](char c) { return lexical::is_letter(c) || lexical::is_digit(c); });
  std::string_view base = plain && lexical::is_letter(relation[0]) ? relation : "t";
  for (int n = 2;; ++n)
    if (std::string alias = cat(base, std::to_string(n), d.alias_mark); !exposes(from_list, alias)) return alias;
}

// How an operand's text opens as a subquery; it closes with ")".
std::string_view subquery_opening(const rel_expr& operand, bool is_rel) {
  return is_rel && !operand.is_query ? "(Select distinct * from " : "(";
}

bool flattenable(const rel_expr& operand) { return !operand.opaque && !operand.fields.empty(); }

// Both operands' select lists and relation names form one query; out's
// select_list and cross_from hold the left operand's. Its text is written
// when read (write_product_text). A relation the FROM list names already
// (a product of a relation with itself) gets an alias in plain SQL, its
// fields qualified by it; the default script, which writes no aliases,
// says how to write the statement so that it runs.
void flattened(rel_expr& out, rel_expr& right, sql_script& script) {
  const sql_dialect& d = script.dialect;
  mergefields(out, right);
  out.no_merge = false;
  std::string relation = from_part_text(right);
  std::string alias;
  if (exposes(out.cross_from, relation) && d.plain_sql) {
    alias = alias_of_repeated(out.cross_from, relation, d);
  } else if (exposes(out.cross_from, relation)) {
    script.findings.push_back(
        {false, cat(relation, " is on both sides of TIMES, and the SQL names it twice (", relation, cross_join, relation,
                    "), which every engine refuses without an alias for each: write a side in brackets, [(",
                    select_list_of(right), "): ", relation, "], to make it a subquery")});
  }
  append(out.select_list, ",", product_select_list(right, d, alias));
  append(out.cross_from, cross_join, relation, alias.empty() ? "" : " ", alias);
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

void generic(rel_expr& out, bool left_is_rel, rel_expr& right, bool right_is_rel, sql_script& script) {
  const sql_dialect& d = script.dialect;
  write_product_text(out);
  write_product_text(right);
  // A join operand is a derived table, which H2 and MariaDB refuse with two
  // columns of one name; a restriction of one relation has its columns once.
  if (out.kind == join_or_restriction && out.join_operands > 1) select_join_columns(out, script);
  if (right.kind == join_or_restriction && right.join_operands > 1) select_join_columns(right, script);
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
    flattened(out, operand, script);
  } else if (left == setexpr && right == rel && !out.no_merge && flattenable(operand)) {
    flattened(out, operand, script);
  } else {
    generic(out, left == rel, operand, right == rel, script);
  }
}

}  // namespace relsql
