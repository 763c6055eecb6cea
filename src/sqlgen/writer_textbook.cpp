// The textbook notation's own operators in the SQL writer (tree_writer.h):
// natural, outer and semijoins, antijoins, renames and groupings.
#include "sqlgen/tree_writer.h"
#include "text/lexical.h"

namespace relsql::tree_sql {

// An operand of a join as a FROM item: a relation as it is, anything
// else a derived table.
from_source tree_writer::operand_source(std::size_t k, std::string_view fallback) {
  built b = build(k);
  if (b.relation) return std::move(b.q->from[0]);
  spare_distinct(*b.q);
  from_source s = derived(std::move(b), node(k), fallback);
  if (s.exposed.empty()) s.exposed = s.alias;
  return s;
}

// The query of two operands joined by how: ON the node's condition, or
// NATURAL where it has none, spelled out where relsql knows the operands'
// fields. Where the engine has no such natural join, or spelled asks for
// one order of columns, it must know them.
query_ptr tree_writer::two_joined(const tree_node& n, from_source::joining how, bool spelled) {
  query_ptr q = arena_.make();
  q->from.push_back(operand_source(n.children[0], "l"));
  from_source right = operand_source(n.children[1], "r");
  right.how = how;
  std::vector<predicate> on;
  conjuncts(n, &tree_writer::as_written, nullptr, on);
  right.natural = on.empty();
  for (const predicate& p : on) append(right.on, right.on.empty() ? "" : " AND ", p.text);
  q->from.push_back(std::move(right));
  if (q->from[1].natural)
    spell_natural(n, *q, spelled || (how != from_source::inner && !d_.natural_outer_joins));
  return q;
}

// A natural join written ON its common fields, each of them once in the
// select list, in the order of the tree's fields (the left operand's, then
// the right's others): the engines order NATURAL's columns each their own
// way. Of a common field, the left operand's in an inner or a left join,
// the right's in a right one (the side whose rows all stay), the first of
// both that is not NULL in a full one. Where the fields are not known, the
// join stays NATURAL, unless it must not.
void tree_writer::spell_natural(const tree_node& n, query& q, bool must) {
  std::vector<select_column> left, right;
  if (!columns_of(q.from[0], left) || !columns_of(q.from[1], right)) {
    if (!must) return;
    std::string_view words = n.op == tree_node::left_join ? "LEFT" : n.op == tree_node::right_join ? "RIGHT" : "FULL";
    fail(cat("ERROR: ", d_.name, " SQL has no NATURAL ", words, " JOIN, so the ", kind_name(n.op),
             " is written on its operands' common fields, which relsql knows only with the tables (--schema) or "
             "from operands that list their fields (π)"));
    return;
  }
  auto common = [](const std::vector<select_column>& side, const select_column& c) {
    return std::find_if(side.begin(), side.end(), [&](const select_column& o) { return same_name_but_case(o.name, c.name); });
  };
  from_source::joining how = q.from[1].how;
  std::string on;
  for (const select_column& l : left) {
    auto r = common(right, l);
    if (r == right.end()) {
      q.columns.push_back(l);
      continue;
    }
    append(on, on.empty() ? "" : " AND ", expression(l), " = ", expression(*r));
    if (how == from_source::full)
      q.columns.push_back({.field = cat("COALESCE(", expression(l), ", ", expression(*r), ")"), .name = l.name,
                           .alias = alias(l.name)});
    else
      q.columns.push_back(how == from_source::right ? *r : l);
  }
  for (const select_column& r : right)
    if (common(left, r) == left.end()) q.columns.push_back(r);
  q.from[1].natural = false;
  if (!on.empty())
    q.from[1].on = std::move(on);
  else if (how == from_source::inner)  // no common field: a product
    q.from[1].how = from_source::cross;
  else
    q.from[1].on = "1 = 1";  // every pair of rows, and the rows of one side without a pair
}

// Where the engine has no FULL JOIN, a full join is the rows of a left
// join and of a right one, in one order of columns: a natural one is
// spelled out in both.
built tree_writer::full_join(const tree_node& n) {
  if (d_.full_join) return joined(n, from_source::full);
  query_ptr u = arena_.make();
  u->kind = query::set;
  u->op = "UNION";
  u->full_join = true;
  u->left = two_joined(n, from_source::left, true);
  u->right = two_joined(n, from_source::right, true);
  spare_distinct(*u->left);
  spare_distinct(*u->right);
  return {std::move(u), false};
}

// A semijoin: the rows of one side that meet a row of the other on the
// fields they share.
query_ptr tree_writer::semijoin_query(const tree_node& n, std::size_t side) {
  query_ptr q = two_joined(n, from_source::inner);
  const from_source& kept = q->from[side];
  q->columns.clear();
  q->columns.push_back({.qualifier = kept.alias.empty() ? kept.table : kept.alias, .all = true});
  return q;
}

built tree_writer::semijoin(const tree_node& n, std::size_t side) { return {semijoin_query(n, side), false}; }

// An antijoin: the left side's rows less those that meet the right side.
built tree_writer::antijoin(const tree_node& n) {
  query_ptr q = arena_.make();
  q->kind = query::set;
  q->op = d_.minus;
  q->left = set_operand(build(n.children[0]));
  q->right = semijoin_query(n, 0);
  spare_distinct(*q->right);
  return {std::move(q), false};
}

// A rename: the relation under a new name, and fields under new names,
// which needs every column of the operand: its list, or the tables'.
built tree_writer::rename(const tree_node& n) {
  const tree_node& operand = node(n.children[0]);
  built b = build(n.children[0]);
  if (!n.relation_name.empty()) {
    if (b.relation) {
      from_source& s = b.q->from[0];
      s.alias = table_name(n.relation_name, name_place::alias);
      s.exposed = n.relation_name;
    } else {
      from_source s = derived(std::move(b), operand, "t");
      s.alias = table_name(n.relation_name, name_place::alias);
      s.exposed = n.relation_name;
      b.q = select_all_from(std::move(s), false);
    }
    // Renamed whole, it is one FROM item under its new name, which an
    // operator over it uses as it is: a derived table named again would
    // hide the name.
    b.relation = n.items.empty();
  }
  if (n.items.empty()) return {std::move(b.q), b.relation};
  query& q = *b.q;
  if (selects_all(q) && tables_ && q.from.size() == 1) columns_of(q.from[0], q.columns);
  if (!selects_columns(q)) {
    fail(
        cat("ERROR: relsql knows no fields of the operand of the rename, so "
            "it cannot rename ",
            n.items[0].name));
    return {std::move(b.q), false};
  }
  for (const tree_item& item : n.items) {
    auto found = std::find_if(q.columns.begin(), q.columns.end(),
                              [&](const select_column& c) { return same_name_but_case(c.name, last_part(item.name)); });
    if (found == q.columns.end()) {
      fail(cat("ERROR: the operand of the rename has no field ", item.name));
      break;
    }
    found->name = item.alias;
    found->alias = alias(item.alias);
  }
  return {std::move(b.q), false};
}

// A grouping: the key fields and the aggregates over the operand's rows
// (its distinct rows: a relation holds each once).
built tree_writer::grouping(const tree_node& n) {
  const tree_node& operand = node(n.children[0]);
  built b = build(n.children[0]);
  query_ptr q = select_all_from(derived(std::move(b), operand, "t"), false);
  std::vector<std::string> fields;
  for (std::size_t k = 0; k < n.items.size(); ++k) {
    const tree_item& item = n.items[k];
    select_column c;
    if (k < n.keys) {
      c.field = name(last_part(item.name));
      q->group_by.push_back(c.field);
    } else {
      std::string function = item.function;
      std::transform(function.begin(), function.end(), function.begin(),
                     [](char ch) { return static_cast<char>(lexical::upper_case(ch)); });
      c.field = cat(function, "(", item.name == "*" ? std::string("*") : name(last_part(item.name)), ")");
    }
    c.name = item.alias.empty() ? std::string(last_part(item.name)) : item.alias;
    if (!item.alias.empty()) c.alias = alias(item.alias);
    fields.push_back(c.name);
    q->columns.push_back(std::move(c));
  }
  return {std::move(q), false};
}

}  // namespace relsql::tree_sql
