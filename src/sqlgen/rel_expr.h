// The value every grammar symbol carries, and the field-list routines.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sqlgen/dialect.h"
#include "sqlgen/sql_text.h"

namespace relsql {

// Field names in order. A merge (mergefields) only records the list it
// merges, moved in; the names are worked out when they are read, which only
// a division does. A merge then costs the same however long the lists are.
class field_list {
 public:
  bool empty() const { return names_.empty(); }
  std::size_t capacity() const { return names_.capacity(); }
  void push_back(std::string_view name) { names_.emplace_back(name); }
  void clear() {
    names_.clear();
    merged_.clear();
  }

  // Appends later's names that the list does not hold yet, when neither
  // list is empty.
  void merge(field_list&& later);
  // The names, merges worked out (the list then holds them as its own).
  const std::vector<std::string>& names();
  void swap(field_list& other) noexcept {
    names_.swap(other.names_);
    merged_.swap(other.merged_);
  }

 private:
  std::vector<std::string> names_;
  std::vector<field_list> merged_;  // merged after names_, in order
};

// How a restriction's or a join's query starts. What follows it is the
// query's tail, which is that expression's from_part (it starts with a
// blank).
inline constexpr std::string_view select_all = "Select distinct *";

// Where an expression's FROM item (or query tail) lies: before, then the
// characters [begin, end) of the expression's text, then after. A place in
// the text rather than a copy of it, so that setting it costs nothing; the
// step that encloses the text (brackets_of_rel) moves the place with it.
struct from_item {
  std::string_view before = {};
  std::size_t begin = 0, end = 0;
  std::string_view after = {};
};

// What an expression is, for the steps that treat them differently.
enum expr_kind : unsigned char {
  reference,            // a relation reference
  join_or_restriction,  // its FROM item is the tail of its query
  projection,           // a projection as a rel
  bracketed_projection, // a projection in brackets, as a rel, with an alias or not
  other,
};

// The buffers come first and the plain members after them, together, so
// that emptying or copying the plain members takes a few wide stores.
struct rel_expr {
  sql_text text;              // the SQL of the expression; for IDENT, the identifier
  std::string cross_from;     // FROM list of a flattened cross product
  std::string select_list;    // select list of a flattened product
  field_list fields;          // field names, as written, without aliases
  from_item from_part;        // the expression as a FROM item, or a query tail
  // The set operator word that made a set expression (UNION, INTERSECT,
  // MINUS); empty for every other value.
  std::string_view set_operator;
  expr_kind kind = reference;
  bool text_pending = false;  // a flattened product's text, not written yet
  bool is_query = false;      // text is a complete query, not a relation reference
  bool opaque = false;        // false only for a projection of one named relation
  bool no_merge = false;      // false only for a cross product in flattened form
};

// Makes out the value of from, whose entry keeps out's buffers for its next
// value (a move would leave it none, to be allocated again). Two empty
// strings are left where they are: a string swap is a library call, and
// most values have neither a FROM list nor a select list.
inline void take(rel_expr& out, rel_expr& from) {
  auto take_string = [](std::string& to, std::string& from) {
    if (!to.empty() || !from.empty()) to.swap(from);
  };
  out.text.swap(from.text);
  take_string(out.cross_from, from.cross_from);
  take_string(out.select_list, from.select_list);
  out.fields.swap(from.fields);
  out.from_part = from.from_part;
  out.set_operator = from.set_operator;
  out.kind = from.kind;
  out.text_pending = from.text_pending;
  out.is_query = from.is_query;
  out.opaque = from.opaque;
  out.no_merge = from.no_merge;
}

// The select list of a projection of a named relation (projection_of_name),
// which its text
// holds: a product that flattens it reads it, and no other step, so it is
// not kept apart for every projection.
std::string_view select_list_of(const rel_expr& projection);
// A projection's text, in two: its select list, and the rest from the
// FROM after it (no name holds a blank).
struct projection_parts {
  std::string_view items, rest;
};
projection_parts parts_of(std::string_view projection);

// Calls visit(item) on each item of a list separated by commas, in order,
// while it returns true; whether it did so for every item.
template <class Visit>
bool for_each_item(std::string_view list, Visit visit) {
  for (std::size_t start = 0; start <= list.size();) {
    std::size_t comma = std::min(list.find(',', start), list.size());
    if (!visit(list.substr(start, comma - start))) return false;
    start = comma + 1;
  }
  return true;
}

// Empties v but for its field list, keeping its buffers. A step that
// starts from a token's stack entry calls this first: the entry still holds
// what an earlier value left. Of such a value only a relation reference's
// and a field list's fields are ever read, and their steps (9, 10, 57) empty
// them; every other identifier is spared emptying a list of strings.
// Inline: every identifier shifted calls it.
inline void clear_but_fields(rel_expr& v) {
  v.text.clear();
  v.cross_from.clear();
  v.select_list.clear();
  v.from_part = {};
  v.set_operator = {};
  v.kind = reference;
  v.text_pending = v.is_query = v.opaque = v.no_merge = false;
}

// The FROM item written out.
std::string from_part_text(const rel_expr& v);

// Makes v's text its FROM item, in place.
void reduce_to_from_part(rel_expr& v);

// Writes a pending product text. A flattened product's text is written only
// when something reads it: a chain of n products would otherwise write it n
// times. Every step that reads a set expression's text calls this first.
void write_product_text(rel_expr& v);

// The length of a pending product text once written.
std::size_t pending_text_size(const rel_expr& v);

// The lengths of v's text and FROM item as they are or will be written.
inline std::size_t text_size(const rel_expr& v) { return v.text_pending ? pending_text_size(v) : v.text.size(); }
inline std::size_t from_part_size(const rel_expr& v) {
  const from_item& f = v.from_part;
  return f.before.size() + (f.end - f.begin) + f.after.size();
}

// Merges b's field list into out, which holds the first list: when both are
// non-empty, b's names that out does not hold yet are appended in b's order.
// b's list is moved.
inline void mergefields(rel_expr& out, rel_expr& b) { out.fields.merge(std::move(b.fields)); }

// The part of a field name after its last "." outside quotes, or the whole
// name.
std::string_view fldonly(std::string_view name);

// Puts right after left with the parts between them, growing the longer of
// the two texts in place and copying only the shorter: an operand nested n
// levels deep is then not copied n times. right keeps an unspecified text.
template <class... Between>
void join_texts(sql_text& left, sql_text& right, const Between&... between) {
  if (right.size() > left.size()) {
    right.prepend(left, between...);
    left.swap(right);
  } else {
    left.append(between..., right);
  }
}


}  // namespace relsql
