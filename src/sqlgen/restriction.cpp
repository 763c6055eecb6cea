// Restriction: REST ( expression ) WHERE condition, a WHERE clause after any
// expression, and the conditions themselves.
#include <algorithm>

#include "sqlgen/steps.h"
#include "text/lexical.h"

namespace relsql {

namespace {

// Makes the operand's text what REST ( operand ) WHERE ... gives as a
// restriction: the operand as a FROM item (a query goes in brackets), a
// blank, the WHERE clause.
void restrict(rel_expr& operand, const rel_expr& where_clause) {
  if (operand.is_query) operand.text.enclose("(", ")");
  operand.text.append(" ", where_clause.text);
}

// A comparison's two sides as written ("A", "1" of "A=1").
struct sides {
  std::string_view left, right;
};
sides sides_of(std::string_view comparison) {
  std::size_t op = comparison.find_first_of("=<>");
  return {comparison.substr(0, op), comparison.substr(comparison.find_first_not_of("=<>", op))};
}

// Whether a side of a comparison is a value, a quoted one or a number, on
// either side: a field named by digits cannot be compared.
bool is_value(std::string_view side) {
  return side.starts_with('\'') || (side[0] >= '0' && side[0] <= '9') || side[0] == '.';
}

// Calls f with each comparison of the conditions ("A=1 AND B<>C") until it
// returns false; whether none did.
template <class F>
bool for_each_comparison(std::string_view conditions, F f) {
  for (std::size_t start = 0; start <= conditions.size();) {
    std::size_t end = std::min(conditions.find(" AND ", start), conditions.size());
    if (!f(sides_of(conditions.substr(start, end - start)))) return false;
    start = end + std::string_view(" AND ").size();
  }
  return true;
}

void select_all_from(sql_text& restriction, std::string_view select) {
  restriction.prepend(select, " from ");
  restriction.append(" ");
}

}  // namespace

// rel : restriction
// from_part is the query's tail after "*", like a join's, so that a
// projection or division over the restriction keeps its WHERE clause.
void query_of_restriction(rel_expr& out, sql_script&) {
  out.is_query = true;
  out.opaque = true;
  out.kind = join_or_restriction;
  select_all_from(out.text, select_all);
  out.from_part = {.begin = select_all.size(), .end = out.text.size()};
}

namespace {

// A WHERE clause after a projection restricts the projection: a field it
// compares that the projection does not have (by its alias, where it has
// one) is most likely meant for the projection's source.
void check_projection_fields(rel_expr& projection, const rel_expr& where_clause, sql_script& script) {
  const sql_dialect& d = script.dialect;
  constexpr std::string_view as = " ";
  std::vector<std::string_view> names;  // of the projection's result
  std::string list;                     // as the user wrote it, which relsql takes back
  for_each_item(parts_of(projection.text.view()).items, [&](std::string_view item) {
    std::size_t mark = item.rfind(as);
    std::string_view field = item.substr(0, mark), alias = mark == item.npos ? "" : item.substr(mark + as.size());
    names.push_back(alias.empty() ? field : alias);
    append(list, list.empty() ? "" : ", ", as_written(field, d), alias.empty() ? "" : " ", as_written(alias, d));
    return true;
  });
  std::string_view conditions = where_clause.text.view().substr(std::string_view("WHERE ").size());
  auto known = [&](std::string_view field) {
    return is_value(field) ||
           std::any_of(names.begin(), names.end(), [field](std::string_view name) { return fldonly(name) == fldonly(field); });
  };
  for_each_comparison(conditions, [&](sides s) {
    std::string_view field = known(s.left) ? s.right : s.left;
    if (known(field)) return true;
    std::string source = projection.opaque ? "..." : from_part_text(projection);
    script.findings.push_back({false, cat(as_written(field, d), " is not a field of the projection (", list,
                                          "); to restrict before projecting write (", list, "): REST(", source,
                                          ") WHERE ...")});
    return false;
  });
}

}  // namespace

// rel : rel where_clause
// The same query as REST ( rel ) WHERE ... gives.
void restriction_after(rel_expr& out, rel_expr& where_clause, sql_script& script) {
  if (out.kind == projection && !out.fields.empty() && !script.names_checked)
    check_projection_fields(out, where_clause, script);
  restrict(out, where_clause);
  select_all_from(out.text, select_all);
  out.from_part = {.before = "(", .end = out.text.size(), .after = ")"};
  out.is_query = true;
  out.opaque = true;
  out.kind = other;
}

// restriction : REST LBR rel RBR where_clause
// Its text is the query's tail that query_of_restriction and
// projection_of_restriction complete.
void restriction_of(rel_expr& out, rel_expr& operand, rel_expr& where_clause, sql_script&) {
  take(out, operand);
  restrict(out, where_clause);
}

// where_clause : WHERE condition
void where_of(rel_expr& out, rel_expr& condition) {
  clear_but_fields(out);
  out.text.append("WHERE ", condition.text);
}

// condition : condition AND comparison
void conjunction(rel_expr& out, rel_expr& comparison) {
  out.text.append(" AND ", comparison.text);
}

// comparison : IDENT EQ|NE|GT|GE|LT|LE operand
void comparison_of(rel_expr& out, comparison_operator op, rel_expr& operand, sql_script&) {
  static constexpr std::string_view operators[] = {"=", "<>", ">", ">=", "<", "<="};  // as comparison_operator
  out.text.append(operators[op], operand.text);
}

// operand : "'" IDENT "'"
void quoted_operand(rel_expr& out, rel_expr& value) {
  clear_but_fields(out);
  out.text.append("'", value.text, "'");
}

}  // namespace relsql
