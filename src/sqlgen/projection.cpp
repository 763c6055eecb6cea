// Projection: a field list in "(" and "):" applied to a relation name, a
// restriction, a bracketed expression or a join.
#include <optional>

#include "report/messages.h"
#include "sqlgen/steps.h"
#include "text/lexical.h"

namespace relsql {

namespace {

constexpr std::string_view select_distinct = "Select distinct ", from_keyword = " FROM ";

// Where the qualifier of an item ends: at its last ".", or in plain SQL at
// the last "." of its field (not of its alias) outside quotes; npos for none.
std::size_t qualifier_end(std::string_view item, const sql_dialect& d) {
  if (!d.plain_sql) return item.rfind('.');
  std::size_t start = last_part_start(item.substr(0, item.find(' ')));
  return start == 0 ? std::string_view::npos : start - 1;
}

// The item with its qualifier replaced by the correlation name.
void append_correlated(std::string& list, std::string_view item, std::string_view correlation, bool always,
                       const sql_dialect& d) {
  std::size_t dot = qualifier_end(item, d);
  if (dot != std::string_view::npos) {
    list.append(correlation);
    list.append(item.substr(dot));
  } else {
    if (always) append(list, correlation, ".");
    list.append(item);
  }
}

// The select list over a bracketed source named correlation. A single
// unqualified item stays as it is; in a list of several, every item is
// correlated.
std::string correlated_select_list(std::string_view items, std::string_view correlation, const sql_dialect& d) {
  std::string list;
  if (items.find(',') == std::string_view::npos) {
    append_correlated(list, items, correlation, false, d);
    return list;
  }
  for (std::size_t start = 0;;) {
    std::size_t comma = items.find(',', start);
    append_correlated(list, items.substr(start, comma - start), correlation, true, d);
    if (comma == std::string_view::npos) return list;
    list.push_back(',');
    start = comma + 1;
  }
}

// A projection of a projection in plain SQL, as one query: each outer
// item, unqualified or qualified by the inner projection's alias, is the
// inner item whose column it names, under the outer alias if it has one.
// Nothing when an item names no inner column, or more than one: the
// engine then reports it, as it reads the nested form. A projection of a
// projection has the rows of this one, and engines plan nested derived
// tables slowly (H2 doubles its time with each level).
std::string merged_projection(std::string_view items, std::string_view inner, std::string_view alias) {
  projection_parts source = parts_of(inner);
  std::string merged(select_distinct);
  bool whole = for_each_item(items, [&](std::string_view item) {
    select_item outer = item_of(item);
    std::string_view named = fldonly(outer.expression);
    std::string_view qualifier = outer.expression.substr(0, outer.expression.size() - named.size());
    if (!qualifier.empty() && (qualifier.size() != alias.size() + 1 || !qualifier.starts_with(alias))) return false;
    std::optional<select_item> found;
    bool unique = for_each_item(source.items, [&](std::string_view inner_item) {
      select_item candidate = item_of(inner_item);
      if (candidate.name != named) return true;
      if (found) return false;
      found = candidate;
      return true;
    });
    if (!unique || !found) return false;
    bool renamed = outer.name != named || found->name != fldonly(found->expression);
    append(merged, merged.size() == select_distinct.size() ? "" : ",", found->expression, renamed ? " AS " : "",
           renamed ? outer.name : "");
    return true;
  });
  if (!whole) return {};
  merged.append(source.rest);
  return merged;
}

// Whether name is the name of an item of a query tail's FROM list ("
// from S X,SP WHERE ..." names X and SP): the alias an item ends with, or
// its relation. Letter case aside, as the engines compare names without
// quotes.
bool names_from_item(std::string_view tail, std::string_view name) {
  constexpr std::string_view from = "from ", where = " WHERE ";
  std::string_view list = tail.substr(tail.find(from) + from.size());
  int depth = 0;
  for (std::size_t start = 0, k = 0; k <= list.size(); ++k) {
    bool end = k == list.size() || (depth == 0 && list.substr(k).starts_with(where));
    if (!end && list[k] == '(') ++depth;
    if (!end && list[k] == ')') --depth;
    if (!end && (depth != 0 || list[k] != ',')) continue;
    std::string_view item = list.substr(start, k - start);
    item = item.substr(0, item.find_last_not_of(' ') + 1);
    if (same_name_but_case(item.substr(item.find_last_of(' ') + 1), name)) return true;
    if (end) return false;
    start = k + 1;
  }
  return false;
}

// In plain SQL, the field list over a bracketed restriction or join that
// lends its query tail: a qualifier that names none of the tail's FROM
// items is dropped. Over brackets a qualifier is the derived table's, which
// the one query has no name for; the field is its source's all the same.
void qualify_by_from_items(rel_expr& list, const rel_expr& tail, const sql_dialect& d) {
  std::string_view from = tail.text.view().substr(tail.from_part.begin, tail.from_part.end - tail.from_part.begin);
  std::string items;
  bool dropped = false;
  for_each_item(list.text.view(), [&](std::string_view item) {
    std::size_t dot = qualifier_end(item, d);
    bool drop = dot != std::string_view::npos && !names_from_item(from, item.substr(0, dot));
    append(items, items.empty() ? "" : ",", drop ? item.substr(dot + 1) : item);
    dropped = dropped || drop;
    return true;
  });
  if (dropped) list.text = std::move(items);
}

// The field list's select before the query tail of a restriction or join.
void select_from_tail(rel_expr& out, rel_expr& source) {
  reduce_to_from_part(source);
  out.text.prepend(select_distinct);
  join_texts(out.text, source.text, " ");
}

// A projection's text as a query. Every projection step sets the kind the
// rel it becomes has, which rel : projection passes on as it is.
void as_query(rel_expr& out) {
  out.from_part = {.before = "(", .end = out.text.size(), .after = ")"};
  out.is_query = true;
  out.opaque = true;
  out.kind = projection;
}

}  // namespace

// bracketed : LBR proj_spec RBR
// In plain SQL the notice becomes the comment the statement is printed as.
void brackets_of_field_list(rel_expr& out, rel_expr& proj_spec, sql_script& script) {
  take(out, proj_spec);
  out.kind = other;
  if (!script.dialect.plain_sql)
    script.out.write(message::lone_field_list);
  else if (script.failure.empty())
    script.failure = message::lone_field_list;
  out.text.enclose("( ", " )");
}

// proj_spec : LBR field_list RBR_COLON
void projection_list(rel_expr& out, rel_expr& field_list) { take(out, field_list); }

projection_parts parts_of(std::string_view projection) {
  std::size_t from = std::min(projection.find(" FROM "), projection.find(" from "));
  std::size_t end = projection.find_last_not_of(' ', from - 1) + 1;
  return {projection.substr(select_distinct.size(), end - select_distinct.size()), projection.substr(end)};
}

select_item item_of(std::string_view item) {
  constexpr std::string_view as = " AS ";
  std::size_t alias = item.find(as);
  if (alias == std::string_view::npos) return {item, fldonly(item)};
  return {item.substr(0, alias), item.substr(alias + as.size())};
}

std::string_view alias_separator(const sql_dialect& d) { return d.plain_sql ? " AS " : " "; }

std::string_view select_list_of(const rel_expr& projection) {
  std::size_t end = projection.from_part.begin - from_keyword.size();
  return projection.text.view().substr(select_distinct.size(), end - select_distinct.size());
}

std::string product_select_list(const rel_expr& projection, const sql_dialect& d, std::string_view alias) {
  std::string_view items = select_list_of(projection);
  if (!d.plain_sql) return std::string(items);
  const from_item& relation = projection.from_part;
  std::string_view name =
      alias.empty() ? projection.text.view().substr(relation.begin, relation.end - relation.begin) : alias;
  std::string list;
  for_each_item(items, [&](std::string_view item) {
    if (!list.empty()) list.push_back(',');
    append_correlated(list, item, name, true, d);
    return true;
  });
  return list;
}

// projection : proj_spec IDENT
// The only projection a cross product can flatten: its select list and its
// relation name stay apart in its text (see select_list_of).
void projection_of_name(rel_expr& out, rel_expr& relation, sql_script& script) {
  write_as_table_name(relation.text, script.tables, script.dialect);
  write_as_name(relation.text, script.dialect, name_place::name);
  out.text.prepend(select_distinct);
  out.text.append(from_keyword, relation.text);
  out.from_part = {.begin = out.text.size() - relation.text.size(), .end = out.text.size()};
  out.is_query = true;
  out.opaque = false;
  out.kind = projection;
}

// projection : proj_spec restriction
// A restriction merged into a projection's query is the projection's
// source, as in projection_of_brackets; one merged into a restriction's or a join's lends its
// tail.
void projection_of_restriction(rel_expr& out, rel_expr& restriction, sql_script& script) {
  if (merged(restriction) && restriction.kind == projection) {
    std::string merged = merged_projection(out.text, restriction.text, {});
    if (merged.empty()) {
      restriction.text.enclose("(", cat(") t", script.dialect.alias_mark));
      join_texts(out.text, restriction.text, from_keyword);
      out.text.prepend(select_distinct);
    } else {
      out.text = std::move(merged);
    }
  } else if (merged(restriction)) {
    select_from_tail(out, restriction);
  } else {
    out.text.prepend(select_distinct);
    join_texts(out.text, restriction.text, " FROM ");
    out.text.append(" ");
  }
  as_query(out);
}

// projection : proj_spec bracketed
// A bracketed join or restriction lends its query tail; any other bracketed
// source becomes a derived table named zt. In plain SQL one with an alias is
// named by it, and a bare relation name (which has lost its brackets) is a
// table named zt or by its alias.
void projection_of_brackets(rel_expr& out, rel_expr& bracketed, sql_script& script) {
  const sql_dialect& d = script.dialect;
  if (bracketed.kind == join_or_restriction) {
    forget_renamed_columns(script);
    if (d.plain_sql) qualify_by_from_items(out, bracketed, d);
    select_from_tail(out, bracketed);
  } else if (std::string merged = d.plain_sql && bracketed.kind == projection
                                      ? merged_projection(out.text, inner_query(bracketed.text), alias_of(bracketed))
                                      : std::string();
             !merged.empty()) {
    out.text = std::move(merged);
  } else {
    std::string_view alias = d.plain_sql ? alias_of(bracketed) : std::string_view();
    std::string correlation = alias.empty() ? cat("zt", d.alias_mark) : std::string(alias);
    bracketed.text.prepend(select_distinct, correlated_select_list(out.text, correlation, d), " FROM ");
    if (alias.empty()) bracketed.text.append(" ", correlation);
    out.text.swap(bracketed.text);
  }
  as_query(out);
}

// projection : proj_spec join_expr
void projection_of_join(rel_expr& out, rel_expr& join_expr) {
  out.text.prepend(select_distinct);
  join_texts(out.text, join_expr.text, " ");
  as_query(out);
}

// field_list : IDENT
void first_field(rel_expr& out, sql_script& script) {
  write_as_name(out.text, script.dialect, name_place::name);
  out.fields.clear();
  out.fields.push_back(out.text);
}

namespace {

// A column alias after its field. Plain SQL writes AS before it, after
// which every engine takes any word that is no reserved one.
void append_alias(rel_expr& list, rel_expr& alias, const sql_dialect& d) {
  write_as_name(alias.text, d, name_place::alias);
  list.text.append(alias_separator(d), alias.text);
}

}  // namespace

// field_list : IDENT IDENT
void first_field_aliased(rel_expr& out, rel_expr& alias, sql_script& script) {
  first_field(out, script);
  append_alias(out, alias, script.dialect);
}

// field_list : field_list "," IDENT
void next_field(rel_expr& out, rel_expr& name, sql_script& script) {
  write_as_name(name.text, script.dialect, name_place::name);
  out.fields.push_back(name.text);
  out.text.append(",", name.text);
}

// field_list : field_list "," IDENT IDENT
void next_field_aliased(rel_expr& out, rel_expr& name, rel_expr& alias, sql_script& script) {
  next_field(out, name, script);
  append_alias(out, alias, script.dialect);
}

}  // namespace relsql
