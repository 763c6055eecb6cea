// What the SQL writer (tree_writer.h) makes of the tables' keys and NOT
// NULLs: a query whose FROM items each keep a key among its columns gives
// no two equal rows, so its DISTINCT, which would sort or hash them all,
// is left out; a column that is never NULL needs no IS NOT NULL.
#include "sqlgen/tree_writer.h"
#include "text/lexical.h"

namespace relsql::tree_sql {

namespace {

std::string qualifier_of(const from_source& s) { return s.alias.empty() ? s.table : s.alias; }

// Whether every FROM item's rows come as they are: an outer join's
// unmatched rows are NULL in the other side's columns.
bool inner_only(const query& q) {
  return std::all_of(q.from.begin(), q.from.end(), [](const from_source& s) {
    return s.how == from_source::comma || s.how == from_source::cross || s.how == from_source::inner;
  });
}

}  // namespace

// A table's column by its name as SQL wrote it, where no other column
// of the table differs from it only in case, so that the engine's way of
// comparing names does not matter.
const schema::column* tree_writer::table_column(const schema::table& t, std::string_view written) const {
  std::string name = relsql::as_written(written, d_);
  const schema::column* found = nullptr;
  for (const schema::column& c : t.columns) {
    if (!same_name_but_case(c.name, name)) continue;
    if (found) return nullptr;
    found = &c;
  }
  return found;
}

// Whether a FROM item has a column of that name (as SQL wrote it), where
// its table or its select list tells.
std::optional<bool> tree_writer::has_column(const from_source& s, std::string_view written) const {
  std::string name = relsql::as_written(written, d_);
  auto named = [&](std::string_view other) { return same_name_but_case(other, name); };
  if (s.derived) {
    if (!selects_columns(*s.derived)) return std::nullopt;
    return std::any_of(s.derived->columns.begin(), s.derived->columns.end(), [&](const select_column& c) {
      return named(relsql::as_written(c.alias.empty() ? c.field : c.alias, d_));
    });
  }
  const schema::table* t = tables_->find(s.relation);
  if (!t) return std::nullopt;
  return std::any_of(t->columns.begin(), t->columns.end(), [&](const schema::column& c) { return named(c.name); });
}

// Whether a select column is one of a FROM item's: qualified by its name,
// or unqualified where the item is the query's only one, or one that has
// the column where the others do not.
bool tree_writer::of_item(const query& q, const select_column& c, const from_source& s) const {
  if (!c.qualifier.empty()) return c.qualifier == qualifier_of(s);
  if (q.from.size() == 1) return true;
  return has_column(s, c.field) == true && std::all_of(q.from.begin(), q.from.end(), [&](const from_source& item) {
           return &item == &s || has_column(item, c.field) == false;
         });
}

bool tree_writer::never_null(const schema::table& t, const schema::column& c) const {
  if (c.not_null) return true;
  if (!d_.primary_key_not_null) return false;
  return std::any_of(t.keys.begin(), t.keys.end(), [&](const schema::key& k) {
    return k.primary && std::find(k.columns.begin(), k.columns.end(), c.name) != k.columns.end();
  });
}

bool tree_writer::never_null(const query& q, const select_column& c) const {
  if (!tables_ || c.all || q.kind != query::select || !inner_only(q)) return false;
  for (const from_source& s : q.from) {
    if (s.derived || !of_item(q, c, s)) continue;
    const schema::table* t = tables_->find(s.relation);
    const schema::column* column = t ? table_column(*t, c.field) : nullptr;
    return column && never_null(*t, *column);
  }
  return false;
}

// A table's keys whose columns are never NULL: NULLs are no values a key
// tells apart, and DISTINCT takes two of them as equal.
tree_writer::key_list tree_writer::table_keys(const from_source& s) const {
  key_list keys;
  const schema::table* t = tables_->find(s.relation);
  if (!t) return keys;
  for (const schema::key& k : t->keys) {
    bool counts = !k.columns.empty() && std::all_of(k.columns.begin(), k.columns.end(), [&](const std::string& name) {
      const schema::column* c = table_column(*t, name);
      return c && never_null(*t, *c);
    });
    if (counts) keys.push_back(k.columns);
  }
  return keys;
}

// The names of q's columns, as the query above reads them, that make up
// one of the item's keys, or nothing where q does not keep them all.
std::optional<std::vector<std::string>> tree_writer::kept_key(const query& q, const from_source& s,
                                                             const std::vector<std::string>& key) const {
  if (q.columns.empty()) return key;
  std::vector<std::string> kept;
  for (const std::string& part : key) {
    auto gives = [&](const select_column& c) {
      if (!of_item(q, c, s)) return false;
      return c.all || same_name_but_case(relsql::as_written(c.field, d_), part);
    };
    auto c = std::find_if(q.columns.begin(), q.columns.end(), gives);
    if (c == q.columns.end()) return std::nullopt;
    kept.push_back(c->all ? part : relsql::as_written(c->alias.empty() ? c->field : c->alias, d_));
  }
  return kept;
}

// Leaves out the DISTINCT of q and of the queries in it where their rows
// cannot repeat. Its keys, by the names of its columns: each FROM item's
// kept key together, or all its columns where it is DISTINCT.
tree_writer::key_list tree_writer::settle_distinct(query& q) {
  for (predicate& p : q.where)
    if (p.sub) settle_distinct(*p.sub);
  for (predicate& p : q.having)
    if (p.sub) settle_distinct(*p.sub);
  if (q.kind == query::set) {
    key_list left = settle_distinct(*q.left);
    settle_distinct(*q.right);
    bool part_of_left = q.op == "INTERSECT" || q.op == d_.minus;
    return part_of_left ? left : key_list{};
  }
  std::vector<key_list> item_keys;
  for (from_source& s : q.from) item_keys.push_back(s.derived ? settle_distinct(*s.derived) : table_keys(s));
  if (!q.group_by.empty() || q.from.empty()) return {};
  std::vector<std::string> key;
  bool keyed = inner_only(q);
  for (std::size_t k = 0; keyed && k < q.from.size(); ++k) {
    std::optional<std::vector<std::string>> kept;
    for (const std::vector<std::string>& candidate : item_keys[k])
      if ((kept = kept_key(q, q.from[k], candidate))) break;
    if (kept)
      key.insert(key.end(), kept->begin(), kept->end());
    else
      keyed = false;
  }
  if (keyed) {
    q.distinct = false;
    return {key};
  }
  if (!q.distinct || q.columns.empty()) return {};
  std::vector<std::string> all;
  for (const select_column& c : q.columns) {
    if (c.all) return {};
    all.push_back(relsql::as_written(c.alias.empty() ? c.field : c.alias, d_));
  }
  return {all};
}

}  // namespace relsql::tree_sql
