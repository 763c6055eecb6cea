// Projection: a field list in "(" and "):" applied to a relation name, a
// restriction, a bracketed expression or a join.
#include <optional>

#include "report/messages.h"
#include "sqlgen/steps.h"
#include "text/lexical.h"

namespace relsql {

namespace {

constexpr std::string_view select_distinct = "Select distinct ", from_keyword = " FROM ";

// The item with its qualifier replaced by the correlation name.
void append_correlated(std::string& list, std::string_view item, std::string_view correlation, bool always) {
  std::size_t dot = item.rfind('.');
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
std::string correlated_select_list(std::string_view items, std::string_view correlation) {
  std::string list;
  if (items.find(',') == std::string_view::npos) {
    append_correlated(list, items, correlation, false);
    return list;
  }
  for (std::size_t start = 0;;) {
    std::size_t comma = items.find(',', start);
    append_correlated(list, items.substr(start, comma - start), correlation, true);
    if (comma == std::string_view::npos) return list;
    list.push_back(',');
    start = comma + 1;
  }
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
void brackets_of_field_list(rel_expr& out, rel_expr& proj_spec, sql_script& script) {
  take(out, proj_spec);
  out.kind = other;
  script.out.write(message::lone_field_list);
  out.text.enclose("( ", " )");
}

// proj_spec : LBR field_list RBR_COLON
void projection_list(rel_expr& out, rel_expr& field_list) { take(out, field_list); }

projection_parts parts_of(std::string_view projection) {
  std::size_t from = std::min(projection.find(" FROM "), projection.find(" from "));
  std::size_t end = projection.find_last_not_of(' ', from - 1) + 1;
  return {projection.substr(select_distinct.size(), end - select_distinct.size()), projection.substr(end)};
}

std::string_view select_list_of(const rel_expr& projection) {
  std::size_t end = projection.from_part.begin - from_keyword.size();
  return projection.text.view().substr(select_distinct.size(), end - select_distinct.size());
}

// projection : proj_spec IDENT
// The only projection a cross product can flatten: its select list and its
// relation name stay apart in its text (see select_list_of).
void projection_of_name(rel_expr& out, rel_expr& relation, sql_script&) {
  out.text.prepend(select_distinct);
  out.text.append(from_keyword, relation.text);
  out.from_part = {.begin = out.text.size() - relation.text.size(), .end = out.text.size()};
  out.is_query = true;
  out.opaque = false;
  out.kind = projection;
}

// projection : proj_spec restriction
void projection_of_restriction(rel_expr& out, rel_expr& restriction, sql_script&) {
  out.text.prepend(select_distinct);
  join_texts(out.text, restriction.text, " FROM ");
  out.text.append(" ");
  as_query(out);
}

// projection : proj_spec bracketed
// A bracketed join or restriction lends its query tail; any other bracketed
// source becomes a derived table named zt.
void projection_of_brackets(rel_expr& out, rel_expr& bracketed, sql_script&) {
  if (bracketed.kind == join_or_restriction) {
    select_from_tail(out, bracketed);
  } else {
    bracketed.text.prepend(select_distinct, correlated_select_list(out.text, "zt"), " FROM ");
    bracketed.text.append(" zt");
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
void first_field(rel_expr& out, sql_script&) {
  out.fields.clear();
  out.fields.push_back(out.text);
}

namespace {

// A column alias after its field.
void append_alias(rel_expr& list, rel_expr& alias) { list.text.append(" ", alias.text); }

}  // namespace

// field_list : IDENT IDENT
void first_field_aliased(rel_expr& out, rel_expr& alias, sql_script& script) {
  first_field(out, script);
  append_alias(out, alias);
}

// field_list : field_list "," IDENT
void next_field(rel_expr& out, rel_expr& name, sql_script&) {
  out.fields.push_back(name.text);
  out.text.append(",", name.text);
}

// field_list : field_list "," IDENT IDENT
void next_field_aliased(rel_expr& out, rel_expr& name, rel_expr& alias, sql_script& script) {
  next_field(out, name, script);
  append_alias(out, alias);
}

}  // namespace relsql
