// The value every grammar symbol carries, and the field-list routines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace relsql {

struct rel_expr {
  std::string text;         // the SQL of the expression; for IDENT, the identifier
  std::string from_part;    // the expression as a FROM item, or a query tail
  int is_query = 0;         // 1: text is a complete query; 0: a relation reference
  int opaque = 0;           // 0 only for a projection of one named relation
  int no_merge = 0;         // 0 only for a cross product in flattened form
  std::string cross_from;   // FROM list of a flattened cross product
  std::string select_list;  // select list of a projection or flattened product
  int kind = 0;             // 0 reference, 1 join or restriction, 2 other
  std::vector<std::string> fields;  // field names, as written, without aliases
  // The set operator word that made a set expression (UNION, INTERSECT,
  // MINUS); empty for every other value.
  std::string_view set_operator;

  int field_count() const { return static_cast<int>(fields.size()); }
};

// Two field lists whose sizes multiply to at most this are compared by a
// plain search; longer ones through a hash set.
inline constexpr std::size_t short_lists = 256;

// Merges b's field list into out, which holds the first list: when both are
// non-empty, b's names that out does not hold yet are appended in b's order.
void mergefields(rel_expr& out, const rel_expr& b);

// The part of a field name after its last ".", or the whole name.
std::string_view fldonly(std::string_view name);

// Texts are built in place, in the buffers they already have: a statement
// may build long texts step by step, and a fresh copy per step would cost
// time and memory traffic in proportion to the whole text each time.

// Makes target the parts joined; no part may be a view of target.
template <class... Parts>
void assign(std::string& target, const Parts&... parts) {
  target.clear();
  target.reserve((std::string_view(parts).size() + ...));
  (target.append(parts), ...);
}

// Appends the parts to target; no part may be a view of target.
template <class... Parts>
void append(std::string& target, const Parts&... parts) {
  target.reserve(target.size() + (std::string_view(parts).size() + ...));
  (target.append(parts), ...);
}

// Puts text between before and after.
void enclose(std::string& text, std::string_view before, std::string_view after);

// The parts joined into a new string.
template <class... Parts>
std::string cat(const Parts&... parts) {
  std::string s;
  append(s, parts...);
  return s;
}

}  // namespace relsql
