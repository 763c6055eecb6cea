// The SQL of the plain dialects from the operator tree (writer.h): a node's
// query is made from its operands' queries, merged into one SELECT where
// that keeps the rows and the names, nested as a derived table where it
// does not. Here the keyword language's operators and the writer itself;
// division and the textbook notation's own operators have files of their
// own (tree_writer.h).
#include "sqlgen/writer.h"

#include <algorithm>
#include <string_view>

#include "sqlgen/layout.h"
#include "sqlgen/query.h"
#include "sqlgen/sql_text.h"
#include "sqlgen/tree_writer.h"
#include "text/lexical.h"

namespace relsql {

namespace tree_sql {

query_ptr tree_writer::select_all_from(from_source source, bool distinct) {
  query_ptr q = arena_.make();
  q->distinct = distinct;
  q->from.push_back(std::move(source));
  return q;
}

void tree_writer::fail(std::string message, bool report) {
  if (!out_.failure.empty()) return;
  if (report) find(true, message.substr(std::string_view("ERROR: ").size()));
  out_.failure = std::move(message);
}

// What the statement's fields make doubtful, reported once; the checks
// against tables, which know more, report it where there are tables.
void tree_writer::find(bool error, std::string message) {
  if (tables_) return;
  for (const written_sql::finding& f : out_.findings)
    if (f.message == message) return;
  out_.findings.push_back({error, std::move(message)});
}

// The names are appended to the member that holds them, so that no
// temporary string is made and moved for each.

// Writes the text written_as gives in place of what was appended from
// start on, where it gives one.
void tree_writer::write_again(std::string& sql, std::size_t start, name_place place) {
  std::string again = written_as(std::string_view(sql).substr(start), place, d_);
  if (!again.empty()) sql.replace(start, std::string::npos, again);
}

// A name where only a name can stand: a number there is a name too.
void tree_writer::append_name(std::string& sql, std::string_view written) {
  std::size_t start = sql.size();
  names_.append(sql, written);
  bool number_start = !written.empty() && (lexical::is_digit(written[0]) || written[0] == '.');
  if (number_start) write_again(sql, start, name_place::name);  // only a number is written again
}

void tree_writer::append_alias(std::string& sql, std::string_view written) {
  std::size_t start = sql.size();
  names_.append(sql, written);
  write_again(sql, start, name_place::alias);
}

// A relation's name or alias: with tables, where the engine folds
// unquoted names, as the table was declared.
void tree_writer::append_table_name(std::string& sql, std::string_view written, name_place place) {
  if (tables_ && d_.folds_unquoted_names) {
    const schema::table* table = tables_->find(written);
    std::size_t start = sql.size();
    append_declared_name(sql, table ? std::string_view(table->name) : written, table && table->quoted, d_);
    write_again(sql, start, place);
    return;
  }
  if (place == name_place::name)
    append_name(sql, written);
  else
    append_alias(sql, written);
}

void tree_writer::append_value(std::string& sql, const tree_value& v) {
  switch (v.what) {
    case tree_value::number:
      sql += v.text;
      return;
    case tree_value::quoted:
      sql += '\'';
      for (std::size_t from = 0;;) {  // a quote in SQL's text is doubled
        std::size_t quote = v.text.find('\'', from);
        if (quote == std::string::npos) {
          sql.append(v.text, from);
          break;
        }
        sql.append(v.text, from, quote + 1 - from);
        sql += '\'';
        from = quote + 1;
      }
      sql += '\'';
      return;
    case tree_value::field:
      break;
  }
  names_.append(sql, v.text);
}

// A field over a projection's query: its column, by the name of its
// result, unqualified or qualified by the operand's alias.
bool tree_writer::as_column(std::string& sql, const tree_value& v, const void* scope) {
  if (v.what != tree_value::field) {
    append_value(sql, v);
    return true;
  }
  const auto& s = *static_cast<const columns_in_scope*>(scope);
  split_name n = split(v.text);
  if (!n.qualifier.empty() && (s.alias.empty() || !same_name_but_case(n.qualifier, s.alias))) return false;
  const select_column* found = nullptr;
  for (const select_column& c : s.q->columns) {
    if (c.name != n.field) continue;
    if (found) return false;
    found = &c;
  }
  if (!found) return false;
  if (found->qualifier.empty())
    sql += found->field;
  else
    append(sql, found->qualifier, ".", found->field);
  return true;
}

// Whether the FROM list names a relation twice, the later under a name
// of relsql's: a qualifier of the relation's name may mean either, by
// which of them reaches it.
bool tree_writer::names_a_relation_twice(const query& q) {
  for (std::size_t k = 0; k < q.from.size(); ++k)
    for (std::size_t j = 0; j < k; ++j)
      if (!q.from[k].relation.empty() && same_name_but_case(q.from[j].relation, q.from[k].relation)) return true;
  return false;
}

// A field over a product's or a join's query of several FROM items, as
// its WHERE clause and its select list name it: a listed column by the
// name of its result (qualified by its FROM item, or not), else the column
// of a FROM item selected whole, as written. A field that might be a
// column the select list leaves out (of an item not selected whole, whose
// columns the tables do not tell) is none: the query's clauses would see
// it where the operator's result does not.
std::optional<select_column> tree_writer::from_column(const query& q, std::string_view written) {
  split_name n = split(written);
  auto qualifier_of = [](const from_source& s) { return s.alias.empty() ? s.table : s.alias; };
  const from_source* named = nullptr;
  if (!n.qualifier.empty()) {
    auto item = std::find_if(q.from.begin(), q.from.end(),
                             [&](const from_source& s) { return same_name_but_case(s.exposed, n.qualifier); });
    if (item == q.from.end() || names_a_relation_twice(q)) return std::nullopt;
    named = &*item;
  }
  const select_column* found = nullptr;
  for (const select_column& c : q.columns) {
    if (c.all || (named && c.qualifier != qualifier_of(*named)) || !same_name_but_case(c.name, n.field)) continue;
    if (found) return std::nullopt;
    found = &c;
  }
  if (found) return select_column{.qualifier = found->qualifier, .field = found->field, .name = std::string(n.field)};
  auto whole = [&](const from_source& s) {
    return q.columns.empty() || std::any_of(q.columns.begin(), q.columns.end(), [&](const select_column& c) {
             return c.all && c.qualifier == qualifier_of(s);
           });
  };
  auto lacks = [&](const from_source& s) {
    std::vector<select_column> columns;
    return columns_of(s, columns) && std::none_of(columns.begin(), columns.end(), [&](const select_column& c) {
             return same_name_but_case(c.name, n.field);
           });
  };
  if (named ? !whole(*named) : !std::all_of(q.from.begin(), q.from.end(), [&](const from_source& s) {
        return whole(s) || lacks(s);
      }))
    return std::nullopt;
  return select_column{.qualifier = named ? qualifier_of(*named) : std::string(), .field = name(n.field),
                       .name = std::string(n.field)};
}

bool tree_writer::as_from_column(std::string& sql, const tree_value& v, const void* scope) {
  if (v.what != tree_value::field) {
    append_value(sql, v);
    return true;
  }
  std::optional<select_column> c = from_column(*static_cast<const query*>(scope), v.text);
  if (!c) return false;
  if (c->qualifier.empty())
    sql += c->field;
  else
    append(sql, c->qualifier, ".", c->field);
  return true;
}

// Appends the condition from term k on, in prefix order, as SQL; k then
// follows it. False when a field does not resolve, with part of it
// appended.
bool tree_writer::condition(std::string& sql, const std::vector<tree_condition>& c, std::size_t& k, resolver r,
                            const void* scope, bool inner) {
  const tree_condition& t = c[k++];
  if (t.what == tree_condition::comparison) {
    if (!(this->*r)(sql, t.left, scope)) return false;
    sql += comparator_sql[t.op];
    return (this->*r)(sql, t.right, scope);
  }
  if (t.what == tree_condition::negation) {
    sql += "NOT ";
    return condition(sql, c, k, r, scope, true);
  }
  bool bracketed = inner && t.what == tree_condition::any;
  if (bracketed) sql += '(';
  std::string_view word = t.what == tree_condition::all ? " AND " : " OR ";
  for (std::size_t p = 0; p < t.parts; ++p) {
    if (p > 0) sql += word;
    if (!condition(sql, c, k, r, scope, t.what == tree_condition::all)) return false;
  }
  if (bracketed) sql += ')';
  return true;
}

// The conjuncts of a node's condition, or false when a field does not
// resolve.
bool tree_writer::conjuncts(const tree_node& n, resolver r, const void* scope, std::vector<predicate>& out) {
  if (n.condition.empty()) return true;
  std::size_t before = out.size(), k = 0;
  bool all = n.condition[0].what == tree_condition::all;
  std::size_t parts = all ? n.condition[k++].parts : 1;
  for (std::size_t p = 0; p < parts; ++p) {
    if (!condition(out.emplace_back().text, n.condition, k, r, scope, all)) {
      out.resize(before);
      return false;
    }
  }
  return true;
}

// A query takes a few dozen characters at least: past max_sql / 32
// queries the SQL is too long, and the writer stops before it grows.
built tree_writer::build(std::size_t k) {
  if (arena_.made() > max_sql / 32 && out_.failure.empty()) {  // reported with tables too
    out_.failure = too_long_message();
    out_.findings.push_back({true, out_.failure.substr(std::string_view("ERROR: ").size())});
  }
  if (!out_.failure.empty()) return {arena_.make(), false};
  const tree_node& n = node(k);
  switch (n.op) {
    case tree_node::relation:
      return relation(n);
    case tree_node::restriction:
      return restriction(n);
    case tree_node::projection:
      return projection(n);
    case tree_node::join:
      return join(n);
    case tree_node::product:
      return product(n);
    case tree_node::union_of:
    case tree_node::intersect_of:
    case tree_node::minus_of:
      return set_operation(n);
    case tree_node::division:
      return division(n);
    case tree_node::natural_join:
      return joined(n, from_source::inner);
    case tree_node::left_join:
      return joined(n, from_source::left);
    case tree_node::right_join:
      return joined(n, from_source::right);
    case tree_node::full_join:
      return full_join(n);
    case tree_node::left_semijoin:
      return semijoin(n, 0);
    case tree_node::right_semijoin:
      return semijoin(n, 1);
    case tree_node::antijoin:
      return antijoin(n);
    case tree_node::rename:
      return rename(n);
    case tree_node::grouping:
      return grouping(n);
    default:
      break;
  }
  fail(cat("ERROR: relsql writes no SQL for a ", kind_name(n.op), " yet"), false);
  return {arena_.make(), false};
}

void tree_writer::table_source(const tree_node& n, from_source& s) {
  append_table_name(s.table, n.relation_name, name_place::name);
  s.relation = n.relation_name;
  if (!n.alias_name.empty()) append_table_name(s.alias, n.alias_name, name_place::alias);
  s.exposed = n.alias_name.empty() ? n.relation_name : n.alias_name;
}

// A relation: the source made in its place, as most statements start
// with one. (A name an assignment defined never gets here: the parse puts
// a copy of its expression in its place.)
built tree_writer::relation(const tree_node& n) {
  query_ptr q = arena_.make();
  table_source(n, q->from.emplace_back());
  return {q, true};
}

// The name of an operand that becomes a derived table: the one brackets
// gave it, or the relation it restricts (whose name then still
// qualifies its fields), or fallback.
from_source tree_writer::derived(built&& b, const tree_node& operand, std::string_view fallback) {
  // A full join's fields are known to have names in common: its own
  // condition compares them.
  if (tables_ || operand.op == tree_node::full_join) name_columns(*b.q, operand);
  from_source s;
  if (!operand.alias_name.empty()) {
    s.alias = table_name(operand.alias_name, name_place::alias);
    s.exposed = operand.alias_name;
  } else if (selects_all(*b.q) && b.q->from.size() == 1 && !b.q->from[0].derived) {
    s.alias = b.q->from[0].alias.empty() ? b.q->from[0].table : b.q->from[0].alias;
    s.exposed = b.q->from[0].exposed;
  } else {
    s.alias = cat(fallback, d_.alias_mark);
  }
  s.derived = std::move(b.q);
  return s;
}

// The columns of a FROM item, as SQL writes them, where the tables or
// its own select list tell them: false where they do not. A derived
// table of a set operation has its left operand's; one of * has those of
// its FROM items, a name of a NATURAL JOIN's right item once, and no name
// twice.
bool tree_writer::columns_of(const from_source& s, std::vector<select_column>& out) {
  std::string qualifier = s.alias.empty() ? s.table : s.alias;
  if (s.derived && s.derived->kind == query::set) {
    from_source left;
    left.derived = s.derived->left;
    left.alias = qualifier;
    return columns_of(left, out);
  }
  if (s.derived && selects_all(*s.derived)) {
    std::vector<select_column> inner;
    for (const from_source& item : s.derived->from) {
      std::size_t before = inner.size();
      if (!columns_of(item, inner)) return false;
      if (item.natural)
        inner.erase(std::remove_if(inner.begin() + static_cast<std::ptrdiff_t>(before), inner.end(),
                                   [&](const select_column& c) {
                                     return std::any_of(inner.begin(), inner.begin() + static_cast<std::ptrdiff_t>(before),
                                                        [&](const select_column& o) { return same_name_but_case(o.name, c.name); });
                                   }),
                    inner.end());
    }
    for (std::size_t k = 0; k < inner.size(); ++k)
      for (std::size_t j = 0; j < k; ++j)
        if (same_name_but_case(inner[j].name, inner[k].name)) return false;
    for (select_column& c : inner) out.push_back({.qualifier = qualifier, .field = std::move(c.field), .name = std::move(c.name)});
    return true;
  }
  if (s.derived) {
    if (!selects_columns(*s.derived)) return false;
    for (const select_column& c : s.derived->columns)
      out.push_back({.qualifier = qualifier, .field = c.alias.empty() ? c.field : c.alias, .name = c.name});
    return true;
  }
  const schema::table* table = tables_ ? tables_->find(s.relation) : nullptr;
  if (!table) return false;
  for (const schema::column& c : table->columns) {
    select_column made{.qualifier = qualifier, .name = c.name};
    append_declared_name(made.field, c.name, c.quoted, d_);
    out.push_back(std::move(made));
  }
  return true;
}

// A join's or a product's query that becomes a derived table, with the
// tables known: H2 and MariaDB refuse a derived table with two columns
// of one name, as * gives where the operands share a field, so its
// columns are listed, the later of two of one name renamed by its
// qualifier (SP_S#), with a warning.
void tree_writer::name_columns(query& q, const tree_node& operand) {
  if (q.full_join) {  // both operands list the same columns
    name_columns(*q.left, operand);
    name_columns(*q.right, operand);
    return;
  }
  if (q.kind != query::select || !q.group_by.empty() || q.from.size() < 2) return;
  std::vector<select_column> listed;
  if (q.columns.empty()) {
    for (const from_source& s : q.from)
      if (!columns_of(s, listed)) return;
  } else {
    for (const select_column& c : q.columns) {
      if (!c.all) {
        listed.push_back(c);
        continue;
      }
      auto source = std::find_if(q.from.begin(), q.from.end(), [&](const from_source& s) {
        return (s.alias.empty() ? s.table : s.alias) == c.qualifier;
      });
      if (source == q.from.end() || !columns_of(*source, listed)) return;
    }
  }
  std::vector<std::string> renamed;
  for (std::size_t k = 0; k < listed.size(); ++k) {
    bool taken = std::any_of(listed.begin(), listed.begin() + static_cast<std::ptrdiff_t>(k),
                             [&](const select_column& c) { return same_name_but_case(c.name, listed[k].name); });
    if (!taken) continue;
    std::string by = relsql::as_written(listed[k].qualifier, d_);
    listed[k].name = cat(by, d_.alias_mark, listed[k].name);
    listed[k].alias = name(listed[k].name);
    renamed.push_back(listed[k].name);
  }
  if (renamed.empty()) return;
  q.columns = std::move(listed);
  std::string names;
  for (const std::string& r : renamed) append(names, names.empty() ? "" : ", ", r);
  std::string_view what = operand.op == tree_node::join        ? "the join in brackets"
                          : operand.op == tree_node::full_join ? "the full join"
                                                                : "the product";
  std::string message = cat(what, " has fields of one name twice: relsql names the later ", names,
                            ", as H2 and MariaDB refuse two columns of one name in a query in brackets");
  // once for both operands of a full join's UNION
  if (std::none_of(out_.findings.begin(), out_.findings.end(),
                   [&](const written_sql::finding& f) { return f.message == message; }))
    out_.findings.push_back({false, std::move(message)});
}

// REST(operand) WHERE ...: the conditions join the operand's query where
// its names stand for the same columns there.
built tree_writer::restriction(const tree_node& n) {
  const tree_node& operand = node(n.children[0]);
  if (operand.op == tree_node::projection && operand.at.start == n.at.start) check_projection_fields(n, operand);
  return restrict(n, build(n.children[0]));
}

// Whether a node is a product, or a restriction of one.
bool tree_writer::restricts_product(std::size_t k) const {
  const tree_node* m = &node(k);
  while (m->op == tree_node::restriction) m = &node(m->children[0]);
  return m->op == tree_node::product;
}

// The restriction over its operand's query; over a full join written as
// a UNION, over each of its operands.
built tree_writer::restrict(const tree_node& n, built b) {
  const tree_node& operand = node(n.children[0]);
  query& q = *b.q;
  if (q.kind == query::set && q.full_join) {
    q.left = restrict(n, {q.left}).q;
    q.right = restrict(n, {q.right}).q;
    return b;
  }
  if (selects_all(q) && (b.relation || operand.alias_name.empty())) {
    add_condition_as_written(n, q);
    b.relation = false;
    return b;
  }
  if (over_from_items(q) && operand.alias_name.empty()) {
    std::vector<predicate> merged;
    if (conjuncts(n, &tree_writer::as_from_column, &q, merged)) {
      for (predicate& p : merged) q.where.push_back(std::move(p));
      return b;
    }
    if (!whole_sides_ && !q.columns.empty() && restricts_product(n.children[0]) && !names_a_relation_twice(q)) {
      built again = with_whole_sides(n.children[0]);
      if (selects_all(*again.q)) {
        add_condition_as_written(n, *again.q);
        return {std::move(again.q), false};
      }
    }
  }
  if (selects_columns(q)) {
    columns_in_scope scope{&q, operand.alias_name};
    std::vector<predicate> merged;
    if (conjuncts(n, &tree_writer::as_column, &scope, merged)) {
      for (predicate& p : merged) q.where.push_back(std::move(p));
      return b;
    }
  }
  query_ptr r = select_all_from(derived(std::move(b), operand, "t"), false);
  add_condition_as_written(n, *r);
  return {std::move(r), false};
}

// A node's query built again with every product's side that projects a
// relation a derived table of its own: a field a product's select list
// does not name may be one it leaves out of such a side, which the FROM
// list holds where the product's result does not.
built tree_writer::with_whole_sides(std::size_t k) {
  whole_sides_ = true;
  built b = build(k);
  whole_sides_ = false;
  return b;
}

// A WHERE clause right after a projection restricts the projection: a
// field it compares that the projection does not have (by its alias,
// where it has one) is most likely meant for the projection's source.
void tree_writer::check_projection_fields(const tree_node& n, const tree_node& projection) {
  std::string list;
  std::vector<std::string_view> names;
  for (const tree_item& item : projection.items) {
    append(list, list.empty() ? "" : ", ", item.name, item.alias.empty() ? "" : " ", item.alias);
    names.push_back(item.alias.empty() ? std::string_view(item.name) : std::string_view(item.alias));
  }
  auto known = [&](const tree_value& v) {
    return v.what != tree_value::field || std::any_of(names.begin(), names.end(), [&](std::string_view name) {
             return last_part(name) == last_part(v.text);
           });
  };
  for (const tree_condition& c : n.condition) {
    if (c.what != tree_condition::comparison) continue;
    const tree_value& field = known(c.left) ? c.right : c.left;
    if (known(field)) continue;
    const tree_node& source = node(projection.children[0]);
    std::string from = source.op == tree_node::relation && source.alias_name.empty()
                           ? table_name(source.relation_name, name_place::name)
                           : "...";
    find(false, cat(field.text, " is not a field of the projection (", list, "); to restrict before projecting write (",
                    list, "): REST(", from, ") WHERE ..."));
    return;
  }
}

void tree_writer::add_column(std::vector<select_column>& columns, std::string_view qualifier, std::string_view field,
                             const tree_item& item) {
  select_column& c = columns.emplace_back();
  if (!qualifier.empty()) append_name(c.qualifier, qualifier);
  append_name(c.field, field);
  c.name = item.alias.empty() ? field : std::string_view(item.alias);
  if (!item.alias.empty()) append_alias(c.alias, item.alias);
}

bool tree_writer::exposes(const query& q, std::string_view qualifier) {
  return std::any_of(q.from.begin(), q.from.end(),
                     [&](const from_source& s) { return same_name_but_case(s.exposed, qualifier); });
}

// (items): operand. Over brackets a qualifier is the bracketed query's,
// which names no FROM item: the field is its source's all the same.
built tree_writer::projection(const tree_node& n) {
  const tree_node& operand = node(n.children[0]);
  built b = build(n.children[0]);
  query& q = *b.q;
  if (over_from_items(q) && operand.alias_name.empty() && !whole_sides_ && !q.columns.empty() &&
      restricts_product(n.children[0]) && !names_a_relation_twice(q) && std::any_of(n.items.begin(), n.items.end(), [&](const tree_item& item) { return !from_column(q, item.name); }))
    return project(n, with_whole_sides(n.children[0]));
  return project(n, std::move(b));
}

// The projection over its operand's query.
built tree_writer::project(const tree_node& n, built b) {
  const tree_node& operand = node(n.children[0]);
  bool bracketed = operand.at.end < n.at.end;
  query& q = *b.q;
  if (q.kind == query::set && q.full_join) {  // each operand projected, the UNION removing duplicates
    q.left = project(n, {q.left}).q;
    q.right = project(n, {q.right}).q;
    spare_distinct(*q.left);
    spare_distinct(*q.right);
    return b;
  }
  if (selects_all(q) && (b.relation || operand.alias_name.empty())) {
    for (const tree_item& item : n.items) {
      split_name s = split(item.name);
      bool kept = !bracketed || s.qualifier.empty() || exposes(q, s.qualifier);
      add_column(q.columns, kept ? s.qualifier : std::string_view(), s.field, item);
    }
    q.distinct = true;
    return {std::move(b.q), false};
  }
  if (over_from_items(q) && operand.alias_name.empty()) {
    std::vector<select_column> listed;
    for (const tree_item& item : n.items) {
      std::optional<select_column> c = from_column(q, item.name);
      if (!c) break;
      if (!item.alias.empty()) {
        c->name = item.alias;
        c->alias = alias(item.alias);
      }
      listed.push_back(std::move(*c));
    }
    if (listed.size() == n.items.size()) {
      q.columns = std::move(listed);
      q.distinct = true;
      return {std::move(b.q), false};
    }
  }
  if (selects_columns(q)) {
    std::vector<select_column> merged;
    for (const tree_item& item : n.items) {
      split_name s = split(item.name);
      if (!s.qualifier.empty() && !bracketed && !same_name_but_case(s.qualifier, operand.alias_name)) break;
      auto same = [&](const select_column& c) { return c.name == s.field; };
      auto found = std::find_if(q.columns.begin(), q.columns.end(), same);
      if (found == q.columns.end() || std::find_if(found + 1, q.columns.end(), same) != q.columns.end()) break;
      select_column c = *found;
      if (!item.alias.empty()) {
        c.name = item.alias;
        c.alias = alias(item.alias);
      }
      merged.push_back(std::move(c));
    }
    if (merged.size() == n.items.size()) {
      q.columns = std::move(merged);
      q.distinct = true;
      return {std::move(b.q), false};
    }
  }
  spare_distinct(q);
  query_ptr p = select_all_from(derived(std::move(b), operand, "t"), true);
  for (const tree_item& item : n.items) {
    split_name s = split(item.name);
    add_column(p->columns, bracketed ? std::string_view() : s.qualifier, s.field, item);
  }
  return {std::move(p), false};
}

// A JOIN B ... WHERE c: one SELECT over a FROM list.
built tree_writer::join(const tree_node& n) {
  query_ptr q = arena_.make();
  for (std::size_t c = 0; c < n.children.size(); ++c) {
    const tree_node& operand = node(n.children[c]);
    built b = build(n.children[c]);
    if (b.relation) {
      q->from.push_back(std::move(b.q->from[0]));
    } else {
      spare_distinct(*b.q);
      q->from.push_back(derived(std::move(b), operand, cat("j", std::to_string(c + 1))));
    }
  }
  add_condition_as_written(n, *q);
  return {std::move(q), false};
}

// The alias of a relation the FROM list names already: its name with a
// number (S2_), or t with one for a name that is no plain identifier.
std::string tree_writer::repeated_alias(const query& q, std::string_view relation) {
  bool plain = !relation.empty() && lexical::is_letter(relation[0]) &&
               std::all_of(relation.begin(), relation.end(),
                           [](char c) { return lexical::is_letter(c) || lexical::is_digit(c); });
  std::string_view base = plain ? relation : "t";
  for (int k = 2;; ++k)
    if (std::string a = cat(base, std::to_string(k), d_.alias_mark); !exposes(q, a)) return a;
}

// Adds a table of one side of a product; one the list names already gets
// an alias. The name that qualifies its columns, as SQL writes it.
std::string tree_writer::add_table(query& product, from_source s) {
  if (exposes(product, s.exposed)) {
    s.alias = repeated_alias(product, s.derived ? std::string_view("t") : std::string_view(s.exposed));
    s.exposed = s.alias;
  }
  std::string qualifier = s.alias.empty() ? s.table : s.alias;
  s.how = product.from.empty() ? from_source::comma : from_source::cross;
  product.from.push_back(std::move(s));
  return qualifier;
}

// One side of A TIMES B: a relation or a projection of one as a table of
// the product's own FROM list, a product of such as its tables, anything
// else a derived table.
void tree_writer::product_side(query& product, std::vector<select_column>& columns, bool& named, built&& b,
                               const tree_node& operand, std::string_view fallback) {
  query& q = *b.q;
  // A relation, or one FROM item named as a whole (a renamed derived
  // table), joins the product's FROM list as it is.
  bool named_item = b.relation && q.from.size() == 1 && q.columns.empty();
  bool tables_only = q.kind == query::select && q.group_by.empty() && q.where.empty() &&
                     (named_item || std::all_of(q.from.begin(), q.from.end(), [](const from_source& s) { return !s.derived; })) &&
                     (b.relation || operand.alias_name.empty());
  if (tables_only && whole_sides_ && q.from.size() == 1 && selects_columns(q)) {
    from_source s;
    s.alias = q.from[0].alias.empty() ? q.from[0].table : q.from[0].alias;
    s.exposed = q.from[0].exposed;
    spare_distinct(q);
    s.derived = std::move(b.q);
    columns.push_back({.qualifier = add_table(product, std::move(s)), .all = true});
    return;
  }
  if (tables_only && (q.columns.empty() || (q.from.size() == 1 && selects_columns(q)))) {
    for (from_source& s : q.from) {
      std::string qualifier = add_table(product, std::move(s));
      if (q.columns.empty()) columns.push_back({.qualifier = qualifier, .all = true});
    }
    if (!q.columns.empty()) {
      named = true;
      std::string qualifier = product.from.back().alias.empty() ? product.from.back().table : product.from.back().alias;
      for (select_column& c : q.columns) {
        c.qualifier = qualifier;
        columns.push_back(std::move(c));
      }
    }
    return;
  }
  bool product_of_sources = q.kind == query::select && q.group_by.empty() && q.where.empty() && q.from.size() > 1 &&
                            operand.op == tree_node::product && operand.alias_name.empty();
  if (product_of_sources) {  // its FROM items join the product's own
    std::vector<select_column> own = std::move(q.columns);
    if (own.empty())
      for (const from_source& s : q.from)
        own.push_back({.qualifier = s.alias.empty() ? s.table : s.alias, .all = true});
    for (from_source& s : q.from) {
      std::string before = s.alias.empty() ? s.table : s.alias;
      std::string after = add_table(product, std::move(s));
      for (select_column& c : own)
        if (c.qualifier == before) c.qualifier = after;
    }
    bool all = std::all_of(own.begin(), own.end(), [](const select_column& c) { return c.all; });
    named = named || !all;
    for (select_column& c : own) columns.push_back(std::move(c));
    return;
  }
  spare_distinct(q);
  from_source s = derived(std::move(b), operand, fallback);
  s.exposed = s.exposed.empty() ? s.alias : s.exposed;
  columns.push_back({.qualifier = add_table(product, std::move(s)), .all = true});
}

built tree_writer::product(const tree_node& n) {
  query_ptr q = arena_.make();
  std::vector<select_column> columns;
  bool named = false;
  built left = build(n.children[0]);
  product_side(*q, columns, named, std::move(left), node(n.children[0]), "l");
  built right = build(n.children[1]);
  product_side(*q, columns, named, std::move(right), node(n.children[1]), "r");
  if (named) q->columns = std::move(columns);
  return {std::move(q), false};
}

// A set operand as a query of its own, its duplicates left to the
// operator.
query_ptr tree_writer::set_operand(built&& b) {
  spare_distinct(*b.q);
  return std::move(b.q);
}

// Whether an operand of op needs brackets, so that the engine groups
// the operators as the tree does: every engine reads a chain of set
// operators from the left, some with INTERSECT before the others.
bool tree_writer::grouped(const query& operand, std::string_view op, bool right) const {
  if (operand.kind != query::set) return false;
  bool intersect_inside = operand.op == "INTERSECT" && op != "INTERSECT";
  if (!right) return op == "INTERSECT" && operand.op != "INTERSECT" && d_.intersect_first;
  // The same operator again on the right reads as well from the left,
  // unless the operand's own left operand is another operator written
  // without brackets, which would then take the left one's rows.
  bool bare_left = operand.left->kind == query::set && !operand.left_grouped && operand.left->op != op;
  if (operand.op == op && (op == "UNION" || op == "INTERSECT") && !bare_left) return false;
  return !intersect_inside || d_.from_the_left;
}

built tree_writer::set_operation(const tree_node& n) {
  built left = build(n.children[0]), right = build(n.children[1]);
  query_ptr q = arena_.make();
  q->kind = query::set;
  q->op = n.op == tree_node::union_of ? "UNION" : n.op == tree_node::intersect_of ? "INTERSECT" : std::string(d_.minus);
  if (!tables_) {  // the checks against tables count the fields themselves
    std::size_t a = known_fields(n.children[0]).size(), b = known_fields(n.children[1]).size();
    if (a != 0 && b != 0 && a != b)
      find(false, cat("the operands of ", q->op, " have ", std::to_string(a), " and ", std::to_string(b),
                      " fields; a set operator needs as many on both sides"));
  }
  q->left = set_operand(std::move(left));
  q->right = set_operand(std::move(right));
  q->left_grouped = grouped(*q->left, q->op, false);
  q->right_grouped = grouped(*q->right, q->op, true);
  return {std::move(q), false};
}

// The fields relsql knows of a node's result (see the guide): a
// projection's list, its operand's through a restriction, each name once
// through a join or a product, a set operation's left operand's, a
// division's quotient fields.
std::vector<std::string> tree_writer::known_fields(std::size_t k) const {
  const tree_node& n = node(k);
  std::vector<std::string> fields;
  switch (n.op) {
    case tree_node::projection:
      for (const tree_item& item : n.items) fields.push_back(item.name);
      break;
    case tree_node::restriction:
      return known_fields(n.children[0]);
    case tree_node::join:
    case tree_node::product:
    case tree_node::natural_join:
    case tree_node::left_join:
    case tree_node::right_join:
    case tree_node::full_join:
      for (std::size_t c = 0; c < n.children.size(); ++c) {
        if (c == 0)
          fields = known_fields(n.children[0]);
        else
          merge_fields(fields, known_fields(n.children[c]));
      }
      break;
    case tree_node::union_of:
    case tree_node::intersect_of:
    case tree_node::minus_of:
    case tree_node::left_semijoin:
    case tree_node::antijoin:
      return known_fields(n.children[0]);
    case tree_node::right_semijoin:
      return known_fields(n.children[1]);
    case tree_node::rename:
      fields = known_fields(n.children[0]);
      for (const tree_item& item : n.items)
        for (std::string& f : fields)
          if (last_part(f) == last_part(item.name)) f = item.alias;
      break;
    case tree_node::grouping:
      for (const tree_item& item : n.items) fields.push_back(item.alias.empty() ? item.name : item.alias);
      break;
    case tree_node::division: {
      std::vector<std::string> dividend = known_fields(n.children[0]), divisor = known_fields(n.children[1]);
      for (const std::string& f : dividend)
        if (std::none_of(divisor.begin(), divisor.end(),
                         [&](const std::string& g) { return last_part(g) == last_part(f); }))
          fields.push_back(f);
      break;
    }
    default:
      break;
  }
  return fields;
}

}  // namespace tree_sql

using tree_sql::tree_writer;

std::string too_long_message() {
  return "ERROR: the statement's SQL would be longer than " + std::to_string(max_sql) + " characters";
}

void sql_writer::use_tables(const schema& tables) {
  tables_ = &tables;
  names_.keep_declared_names(tables);
}

const written_sql& sql_writer::write(const statement_tree& tree) {
  written_.sql.clear();
  written_.failure.clear();
  written_.findings.clear();
  queries_.reset();
  const tree_node& root = tree.nodes[static_cast<std::size_t>(tree.root)];
  if (root.op == tree_node::assignment) {  // its expression is written to find
                                           // what fails in it, and then dropped
    statement_tree expression = tree;
    expression.root = static_cast<int>(root.children[0]);
    tree_writer(expression, dialect_, names_, tables_, queries_, written_).statement();
    return written_;
  }
  query_ptr q = tree_writer(tree, dialect_, names_, tables_, queries_, written_).statement();
  if (written_.failure.empty()) lay_out(*q, dialect_, queries_, written_);
  return written_;
}

}  // namespace relsql
