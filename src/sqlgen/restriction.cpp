// Restriction: REST ( expression ) WHERE condition, a WHERE clause after any
// expression, and the conditions themselves.
#include <algorithm>

#include "sqlgen/steps.h"
#include "text/lexical.h"

namespace relsql {

namespace {

// Makes the operand's text what REST ( operand ) WHERE ... gives as a
// restriction: the operand as a FROM item (a query goes in brackets, and in
// plain SQL it is named), a blank, the WHERE clause.
void restrict(rel_expr& operand, const rel_expr& where_clause, const sql_dialect& d) {
  if (operand.is_query && !d.plain_sql) {
    operand.text.enclose("(", ")");
  } else if (operand.is_query) {
    if (!in_brackets(operand)) operand.text.enclose("(", ")");
    if (alias_of(operand).empty()) name_derived_table(operand, "t", d);
  }
  operand.text.append(" ", where_clause.text);
}

// Whether a query has a WHERE clause of its own, outside its brackets.
bool has_where(std::string_view query) {
  int depth = 0;
  for (std::size_t k = 0; k < query.size(); ++k) {
    if (query[k] == '(') ++depth;
    if (query[k] == ')') --depth;
    if (depth == 0 && query[k] == ' ' && query.substr(k).starts_with(" WHERE ")) return true;
  }
  return false;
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

// Whether every field the conditions name is an item of the select list
// as it stands, neither qualified nor renamed: then the conditions read the
// same columns in the projection's source.
bool names_items(std::string_view conditions, std::string_view items) {
  auto is_item = [items](std::string_view name) {
    return is_value(name) || !for_each_item(items, [name](std::string_view item) { return item != name; });
  };
  return for_each_comparison(conditions, [&](sides s) { return is_item(s.left) && is_item(s.right); });
}

// In plain SQL, a restriction of a restriction or of a join adds its
// conditions to the operand's WHERE clause, and so does a restriction of a
// projection whose fields the conditions name as they are: the operand's
// query is then the restriction's, one query where there would be two.
// Whether it did.
bool merge_restriction(rel_expr& operand, const rel_expr& where_clause, const sql_dialect& d) {
  if (!d.plain_sql || in_brackets(operand)) return false;
  std::string_view text = operand.text.view(), where = where_clause.text.view();
  std::string_view conditions = where.substr(std::string_view("WHERE ").size());
  std::string_view blank = text.ends_with(' ') ? "" : " ";
  if (operand.kind == join_or_restriction) {
    operand.text.append(blank, "AND ", conditions);
    operand.from_part.end = operand.text.size();
    return true;
  }
  if (operand.kind != projection || !names_items(conditions, parts_of(text).items)) return false;
  if (has_where(text))
    operand.text.append(blank, "AND ", conditions);
  else
    operand.text.append(blank, where);
  operand.from_part = {.before = "(", .end = operand.text.size(), .after = ")"};
  operand.opaque = true;  // its select list is no longer where a product looks for it
  return true;
}

// How a restriction's query starts. Every query relsql writes has distinct
// rows, so in plain SQL the restriction of one selects them without
// DISTINCT, which would have the engine sort or hash them once more.
std::string_view restriction_select(bool of_query, const sql_dialect& d) {
  return of_query && d.plain_sql ? "Select *" : select_all;
}

void select_all_from(sql_text& restriction, std::string_view select) {
  restriction.prepend(select, " from ");
  restriction.append(" ");
}

}  // namespace

// rel : restriction
// from_part is the query's tail after "*", like a join's, so that a
// projection or division over the restriction keeps its WHERE clause.
void query_of_restriction(rel_expr& out, sql_script& script) {
  if (merged(out)) return;
  std::string_view select = restriction_select(out.is_query, script.dialect);
  out.is_query = true;
  out.opaque = true;
  out.kind = join_or_restriction;
  select_all_from(out.text, select);
  out.from_part = {.begin = select.size(), .end = out.text.size()};
}

namespace {

// A WHERE clause after a projection restricts the projection: a field it
// compares that the projection does not have (by its alias, where it has
// one) is most likely meant for the projection's source.
void check_projection_fields(rel_expr& projection, const rel_expr& where_clause, sql_script& script) {
  const sql_dialect& d = script.dialect;
  std::string_view as = alias_separator(d);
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
// The same query as REST ( rel ) WHERE ... gives. In plain SQL it is a
// restriction from here on, as that one is (query_of_restriction): a
// restriction of it merges into it, and its relation's name still
// qualifies the fields there.
void restriction_after(rel_expr& out, rel_expr& where_clause, sql_script& script) {
  if (out.kind == projection && !out.fields.empty() && !script.names_checked)
    check_projection_fields(out, where_clause, script);
  if (merge_restriction(out, where_clause, script.dialect)) return;
  restrict(out, where_clause, script.dialect);
  if (script.dialect.plain_sql) {
    query_of_restriction(out, script);
    return;
  }
  select_all_from(out.text, restriction_select(out.is_query, script.dialect));
  out.from_part = {.before = "(", .end = out.text.size(), .after = ")"};
  out.is_query = true;
  out.opaque = true;
  out.kind = other;
}

// restriction : REST LBR rel RBR where_clause
// Its text is the query's tail that query_of_restriction and
// projection_of_restriction complete, or a whole query
// where the restriction merged into its operand's.
void restriction_of(rel_expr& out, rel_expr& operand, rel_expr& where_clause, sql_script& script) {
  take(out, operand);
  if (!merge_restriction(out, where_clause, script.dialect)) restrict(out, where_clause, script.dialect);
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
// A number is a value on the left as on the right; the identifier writer
// left it as it is.
void comparison_of(rel_expr& out, comparison_operator op, rel_expr& operand, sql_script& script) {
  static constexpr std::string_view operators[] = {"=", "<>", ">", ">=", "<", "<="};  // as comparison_operator
  if (!lexical::is_number(out.text.view())) write_as_name(out.text, script.dialect, name_place::name);
  out.text.append(operators[op], operand.text);
}

// operand : "'" IDENT "'"
void quoted_operand(rel_expr& out, rel_expr& value) {
  clear_but_fields(out);
  out.text.append("'", value.text, "'");
}

}  // namespace relsql
