// Relation references, aliases and brackets.
#include <algorithm>

#include "sqlgen/steps.h"
#include "text/lexical.h"

namespace relsql {

// rel : relation_ref
// A bare reference is a FROM item, not yet a query.
void rel_of_reference(rel_expr& out) {
  out.is_query = false;
  out.opaque = true;
  out.kind = reference;
  out.text.enclose(" ", " ");
}

// rel : bracketed
// Whatever the brackets hold, even a bare name, counts as a query from here
// on; but in plain SQL a bare name loses its brackets (brackets_of_rel) and stays
// a name. A projection stays one for a division, which reads its select list.
void rel_of_brackets(rel_expr& out, sql_script& script) {
  if (script.dialect.plain_sql && out.kind == reference) return;
  out.is_query = true;
  out.opaque = true;
  out.kind = out.kind == projection || out.kind == bracketed_projection ? bracketed_projection : other;
}

void write_as_table_name(sql_text& name, const schema* tables, const sql_dialect& d) {
  if (!tables || !d.folds_unquoted_names) return;
  std::string raw = as_written(name.view(), d), written;
  const schema::table* table = tables->find(raw);
  append_declared_name(written, table ? std::string_view(table->name) : raw, table && table->quoted, d);
  name = std::move(written);
}

// relation_ref : IDENT
// A relation's fields are not known.
void relation_named(rel_expr& out, sql_script& script) {
  out.fields.clear();
  write_as_table_name(out.text, script.tables, script.dialect);
  write_as_name(out.text, script.dialect, name_place::name);
}

namespace {

// A relation's alias, which qualifies fields as a table's name does.
void write_relation_alias(sql_text& alias, const sql_script& script) {
  write_as_table_name(alias, script.tables, script.dialect);
  write_as_name(alias, script.dialect, name_place::alias);
}

}  // namespace

// relation_ref : IDENT IDENT
void relation_aliased(rel_expr& out, rel_expr& alias, sql_script& script) {
  relation_named(out, script);
  write_relation_alias(alias.text, script);
  out.text.append(" ", alias.text);
}

// bracketed : bracketed IDENT
// The alias joins the text only; from_part stays without it. In plain SQL
// it takes the place of an alias written inside the brackets, which
// brackets_of_rel left with a blank after it: "(S X) Y" is S named Y.
// Two aliases after one bracket are both written, as the default script
// writes them.
void brackets_aliased(rel_expr& out, rel_expr& alias, sql_script& script) {
  write_relation_alias(alias.text, script);
  std::string_view inner_alias = script.dialect.plain_sql && out.text.view().ends_with(' ') ? alias_of(out) : "";
  if (inner_alias.empty()) {
    out.text.append(" ", alias.text);
    return;
  }
  out.text.keep(0, static_cast<std::size_t>(inner_alias.data() - out.text.view().data()));
  out.text.append(alias.text);
}

void append_column(std::string& list, std::vector<std::string>& names, std::string_view qualifier,
                   std::string_view item, std::string_view name, std::string_view renamed_by,
                   std::vector<std::string>& renamed, const sql_dialect& d) {
  bool taken = std::any_of(names.begin(), names.end(), [&](std::string_view n) { return same_name_but_case(n, name); });
  names.emplace_back(name);
  append(list, list.empty() ? "" : ",", qualifier, qualifier.empty() ? "" : ".", taken ? item_of(item).expression : item);
  if (!taken) return;
  renamed.push_back(cat(as_written(renamed_by, d), d.alias_mark, as_written(name, d)));
  list.append(" AS ");
  append_sql_identifier(list, renamed.back(), d);
}

void report_renamed_columns(sql_script& script, std::string_view what, const std::vector<std::string>& renamed) {
  std::string names;
  for (const std::string& name : renamed) append(names, names.empty() ? "" : ", ", name);
  script.findings.push_back({false, cat(what, " has fields of one name twice: relsql names the later ", names,
                                        ", as H2 and MariaDB refuse two columns of one name in a query in brackets")});
}

namespace {

// Calls visit(item) on each item of a FROM list, whose derived tables hold
// commas of their own, while it returns true; whether it did for every one.
template <class Visit>
bool for_each_from_item(std::string_view list, Visit visit) {
  int depth = 0;
  for (std::size_t start = 0, k = 0; k <= list.size(); ++k) {
    if (k < list.size() && list[k] == '(') ++depth;
    if (k < list.size() && list[k] == ')') --depth;
    if (k < list.size() && (depth != 0 || list[k] != ',')) continue;
    if (!visit(list.substr(start, k - start))) return false;
    start = k + 1;
  }
  return true;
}

// Where a FROM list ends: at the WHERE of its query, not of a derived
// table in it.
std::size_t end_of_from_list(std::string_view rest) {
  constexpr std::string_view where = " WHERE ";
  std::size_t first = rest.find(where);
  if (rest.substr(0, first).find('(') == std::string_view::npos) return std::min(first, rest.size());
  int depth = 0;
  for (std::size_t k = 0; k < rest.size(); ++k) {
    if (rest[k] == '(') ++depth;
    if (rest[k] == ')') --depth;
    if (depth == 0 && rest[k] == ' ' && rest.substr(k).starts_with(where)) return k;
  }
  return rest.size();
}

// The columns of a join of named relations and of derived tables with an
// alias whose columns are known (query_columns), every one, qualified by
// the relation or the alias ("S.S#, S.SNAME, ..., SP.S# AS SP_S#, SP.P#,
// SP.QTY"): a column whose name an earlier one has is named by its
// qualifier and its name, since H2 and MariaDB refuse a derived table
// with two columns of one name (as a join written with * gives). Nothing
// when the columns of a FROM item are not known. renamed gets the names
// given.
std::string join_columns(std::string_view from_list, const sql_script& script, std::vector<std::string>& renamed) {
  const sql_dialect& d = script.dialect;
  std::string list, written;
  std::vector<std::string> names, derived;
  bool whole = for_each_from_item(from_list, [&](std::string_view item) {
    item = item.substr(0, item.find_last_not_of(' ') + 1);
    item = item.substr(std::min(item.find_first_not_of(' '), item.size()));
    if (item.starts_with("( ") && item.rfind(')') != std::string_view::npos) {
      std::string_view alias = item.substr(item.rfind(')') + 1);
      alias = alias.substr(std::min(alias.find_first_not_of(' '), alias.size()));
      derived.clear();
      if (alias.empty() || !query_columns(inner_query(item), script, derived)) return false;
      for (const std::string& name : derived) append_column(list, names, alias, name, name, alias, renamed, d);
      return true;
    }
    if (item.find('(') != std::string_view::npos) return false;
    std::size_t blank = item.find(' ');
    const schema::table* table = script.tables->find(as_written(item.substr(0, blank), d));
    if (!table) return false;
    std::string_view qualifier = blank == std::string_view::npos ? item : item.substr(item.rfind(' ') + 1);
    for (const schema::column& c : table->columns) {
      written.clear();
      append_declared_name(written, c.name, c.quoted, d);
      append_column(list, names, qualifier, written, written, qualifier, renamed, d);
    }
    return true;
  });
  return whole ? list : std::string();
}

constexpr std::string_view renamed_join = "the join in brackets";

}  // namespace

// In plain SQL with tables, the select list of a join, or of a restriction
// of one, written out (join_columns).
void select_join_columns(rel_expr& join, sql_script& script) {
  constexpr std::string_view from = " from ";
  std::string_view text = join.text.view();
  if (!script.tables || !script.dialect.plain_sql || !text.starts_with(select_all) ||
      !text.substr(select_all.size()).starts_with(from))
    return;
  std::string_view rest = text.substr(select_all.size() + from.size());
  std::string_view from_list = rest.substr(0, end_of_from_list(rest));
  if (from_list.find(',') == std::string_view::npos) return;  // a restriction of one relation has its columns once
  std::vector<std::string> renamed;
  std::string columns = join_columns(from_list, script, renamed);
  if (columns.empty()) return;
  if (!renamed.empty()) report_renamed_columns(script, renamed_join, renamed);
  std::string written = cat(select_all.substr(0, select_all.size() - 1), columns, text.substr(select_all.size()));
  join.from_part.begin += columns.size() - 1;
  join.from_part.end += columns.size() - 1;
  join.text = std::move(written);
}

// bracketed : LBR rel RBR
// from_part stays the inner expression's. With tables, a bracketed join
// selects its columns by name. In plain SQL brackets around a relation, or
// around brackets with an alias, leave them as they are: (S) is S, and
// (((B): R) X) is ((B): R) X, where brackets around a derived table would
// be a join in brackets, which only SQLite takes alone. The text ends with
// a blank, after which an alias replaces the one inside (brackets_aliased).
void brackets_of_rel(rel_expr& out, rel_expr& inner, sql_script& script) {
  take(out, inner);
  if (script.dialect.plain_sql && (out.kind == reference || (in_brackets(out) && !alias_of(out).empty()))) {
    if (!out.text.view().ends_with(' ')) out.text.append(" ");
    return;
  }
  if (out.kind == join_or_restriction) select_join_columns(out, script);
  constexpr std::string_view opening = "( ";
  out.text.enclose(opening, " )");
  out.from_part.begin += opening.size();
  out.from_part.end += opening.size();
}

// The warning is the last finding: the projection's step follows the
// brackets'.
void forget_renamed_columns(sql_script& script) {
  if (!script.findings.empty() && script.findings.back().message.starts_with(renamed_join)) script.findings.pop_back();
}

// bracketed : LBR setexpr RBR
void brackets_of_set(rel_expr& out, rel_expr& inner, sql_script& script) {
  take(out, inner);
  if (script.tables) rename_repeated_columns(out, script);
  out.kind = other;
  write_product_text(out);
  out.text.enclose("( ", " )");
  out.from_part = {.end = out.text.size()};
}

}  // namespace relsql
