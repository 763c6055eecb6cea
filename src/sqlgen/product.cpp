// Cross product: TIMES, flattened into one query over "cross join" when both
// sides are projections of named relations, generic subqueries otherwise;
// with tables, a product of subqueries that becomes a derived table names
// its columns, the later of two of one name renamed.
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

constexpr std::string_view product_of_subqueries = "Select distinct * from (";

bool relation_columns(std::string_view item, const sql_script& script, std::vector<std::string>& names);

// The operands of a product of subqueries, from its text "(Select ...) l_
// cross join (Select ...) r_": each a query in brackets and the name after
// them. Whether the text is one.
struct product_side {
  std::string_view query, name;
};
bool sides_of(std::string_view product, product_side& left, product_side& right) {
  std::string_view from = product.substr(product_of_subqueries.size() - 1);
  int depth = 0;
  std::size_t split = std::string_view::npos;
  for (std::size_t k = 0; k < from.size() && split == std::string_view::npos; ++k) {
    if (from[k] == '(') ++depth;
    if (from[k] == ')') --depth;
    if (depth == 0 && from[k] == ' ' && from.substr(k).starts_with(cross_join)) split = k;
  }
  if (split == std::string_view::npos) return false;
  auto side = [](std::string_view text, product_side& s) {
    std::size_t open = text.find('('), close = text.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) return false;
    s.name = text.substr(close + 1);
    s.name = s.name.substr(std::min(s.name.find_first_not_of(' '), s.name.size()));
    s.name = s.name.substr(0, s.name.find(' '));
    s.query = text.substr(open + 1, close - open - 1);
    s.query = s.query.substr(std::min(s.query.find_first_not_of(' '), s.query.size()));
    return !s.name.empty();
  };
  return side(from.substr(0, split), left) && side(from.substr(split + cross_join.size()), right);
}

// Whether a list names a column twice, which no new name of the product's
// can tell apart.
bool repeats(const std::vector<std::string>& names) {
  for (std::size_t k = 0; k < names.size(); ++k)
    for (std::size_t j = 0; j < k; ++j)
      if (same_name_but_case(names[j], names[k])) return true;
  return false;
}

// With tables, in plain SQL, the select list of a product of subqueries
// whose operands' columns are known, each operand's once, where they share
// a name: every column, the right operand's of a name the left has renamed
// (append_column). Nothing otherwise. A product selects * until it becomes
// a derived table (rename_repeated_columns), as a statement may have
// columns of one name.
std::string product_columns(std::string_view product, sql_script& script, std::vector<std::string>& renamed) {
  const sql_dialect& d = script.dialect;
  product_side a, b;
  std::vector<std::string> left_names, right_names;
  if (!sides_of(product, a, b) || !query_columns(a.query, script, left_names) || repeats(left_names) ||
      !query_columns(b.query, script, right_names) || repeats(right_names))
    return {};
  std::string list;
  std::vector<std::string> names;
  // A column renamed is named by its operand's alias, or by l or r.
  std::string l = cat("l", d.alias_mark), r = cat("r", d.alias_mark);
  std::string_view by_left = a.name == l ? "l" : a.name, by_right = b.name == r ? "r" : b.name;
  for (const std::string& name : left_names) append_column(list, names, a.name, name, name, by_left, renamed, d);
  for (const std::string& name : right_names) append_column(list, names, b.name, name, name, by_right, renamed, d);
  return renamed.empty() ? std::string() : list;
}

}  // namespace

bool query_columns(std::string_view query, const sql_script& script, std::vector<std::string>& names) {
  constexpr std::string_view select = "Select distinct ", from = " from ";
  if (!query.starts_with(select)) return false;
  if (query.starts_with(product_of_subqueries)) {  // a product's *: its operands' columns
    product_side a, b;
    return sides_of(query, a, b) && query_columns(a.query, script, names) && query_columns(b.query, script, names);
  }
  if (!query.starts_with(select_all)) {
    return for_each_item(parts_of(query).items, [&](std::string_view item) {
      names.emplace_back(item_of(item).name);
      return true;
    });
  }
  std::string_view rest = query.substr(select_all.size());
  return rest.starts_with(from) && relation_columns(rest.substr(from.size()), script, names);
}

namespace {

// The columns of the relation a FROM item (" S ", " S X  WHERE ...") names.
bool relation_columns(std::string_view item, const sql_script& script, std::vector<std::string>& names) {
  item = item.substr(std::min(item.find_first_not_of(' '), item.size()));
  std::string_view relation = item.substr(0, item.find(' '));
  const schema::table* table = !relation.empty() && relation.find_first_of(",(") == std::string_view::npos
                                   ? script.tables->find(as_written(relation, script.dialect))
                                   : nullptr;
  if (!table) return false;
  for (const schema::column& c : table->columns)
    append_declared_name(names.emplace_back(), c.name, c.quoted, script.dialect);
  return true;
}

void generic(rel_expr& out, bool left_is_rel, rel_expr& right, bool right_is_rel, sql_script& script) {
  const sql_dialect& d = script.dialect;
  // The operands become derived tables, which H2 and MariaDB refuse with
  // two columns of one name; a restriction of one relation has its columns
  // once.
  bool names_columns = script.tables && d.plain_sql;
  if (names_columns) {
    rename_repeated_columns(out, script);
    rename_repeated_columns(right, script);
  }
  write_product_text(out);
  write_product_text(right);
  if (names_columns && out.kind == join_or_restriction && out.join_operands > 1) select_join_columns(out, script);
  if (names_columns && right.kind == join_or_restriction && right.join_operands > 1) select_join_columns(right, script);
  mergefields(out, right);
  out.no_merge = true;
  make_subquery(out, left_is_rel, "l", d);
  make_subquery(right, right_is_rel, "r", d);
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
    out.select_list = product_select_list(out, script.dialect);
    out.cross_from = from_part_text(out);
    flattened(out, operand, script);
  } else if (left == setexpr && right == rel && !out.no_merge && flattenable(operand)) {
    flattened(out, operand, script);
  } else {
    generic(out, left == rel, operand, right == rel, script);
  }
}

// A flattened product renames within its own select list (but for a
// column it lists twice); one of subqueries gets a select list
// (product_columns) where its operands share a name.
void rename_repeated_columns(rel_expr& product, sql_script& script) {
  const sql_dialect& d = script.dialect;
  if (!script.tables || !d.plain_sql) return;
  std::vector<std::string> names, renamed;
  if (product.text_pending) {
    std::string list;
    for_each_item(product.select_list, [&](std::string_view item) {
      select_item column = item_of(item);
      std::string_view expression = column.expression;
      std::string_view qualifier = expression.substr(0, expression.size() - fldonly(expression).size());
      append_column(list, names, {}, item, column.name, qualifier.substr(0, qualifier.size() - 1), renamed, d);
      return true;
    });
    if (renamed.empty()) return;
    product.select_list = std::move(list);
  } else {
    std::string_view text = product.text.view();
    if (!product.no_merge || !text.starts_with(product_of_subqueries)) return;
    std::string list = product_columns(text, script, renamed);
    if (list.empty()) return;
    product.text = cat("Select distinct ", list, text.substr(select_all.size()));
  }
  report_renamed_columns(script, "the product", renamed);
}

}  // namespace relsql
