#include "sqlgen/rel_expr.h"

#include <unordered_set>

namespace relsql {

void field_list::merge(field_list&& later) {
  if (!names_.empty() && !later.names_.empty()) merged_.push_back(std::move(later));
}

// The merged lists form a tree; its names in pre-order (a list's own names,
// then those of the lists merged into it) are appended when new. Nested
// merges make the tree deep, so it is walked with a stack of its own.
const std::vector<std::string>& field_list::names() {
  if (merged_.empty()) return names_;
  std::unordered_set<std::string> held(names_.begin(), names_.end());
  struct place {
    field_list* list;
    std::size_t next;  // the next of its merged lists to visit
  };
  std::vector<place> path{{this, 0}};
  while (!path.empty()) {
    place& at = path.back();
    if (at.next == at.list->merged_.size()) {
      path.pop_back();
      continue;
    }
    field_list& later = at.list->merged_[at.next++];
    for (std::string& name : later.names_)
      if (held.insert(name).second) names_.push_back(std::move(name));
    path.push_back({&later, 0});
  }
  merged_.clear();
  return names_;
}

std::string_view inner_query(std::string_view bracketed) {
  std::size_t close = bracketed.rfind(')');
  return bracketed.substr(2, close - 3);  // "( " and " )"
}

std::string_view alias_of(const rel_expr& v) {
  std::string_view text = v.text.view();
  std::size_t end = text.find_last_not_of(' ');
  if (end == std::string_view::npos || text[end] == ')') return {};
  std::size_t start = text.find_last_of(' ', end);
  if (start == std::string_view::npos || text.find_first_not_of(' ') >= start) return {};  // a name alone
  return text.substr(start + 1, end - start);
}

namespace {

// The relation a bracketed restriction of one relation reads, by its alias
// if it has one ("S" of "( Select distinct * from  S  WHERE ... )"), or
// nothing for any other text: one that reads several relations or a query.
std::string_view restricted_relation(const rel_expr& operand) {
  constexpr std::string_view opening = "( Select distinct * from ";
  std::string_view text = operand.text.view();
  if (!text.starts_with(opening)) return {};
  std::string_view rest = text.substr(opening.size());
  std::size_t where = rest.find(" WHERE ");
  if (where == std::string_view::npos || rest.find("Select") != std::string_view::npos) return {};
  std::string_view item = rest.substr(0, rest.find_last_not_of(' ', where) + 1);
  if (item.find_first_of(",()") != std::string_view::npos) return {};
  return item.substr(item.find_last_of(' ') + 1);
}

}  // namespace

void name_derived_table(rel_expr& operand, std::string_view fallback, const sql_dialect& d) {
  if (std::string relation(restricted_relation(operand)); !relation.empty())
    operand.text.append(" ", relation);
  else
    operand.text.append(" ", fallback, d.alias_mark);
}

bool query_of_brackets(rel_expr& rel, const sql_dialect& d) {
  if (!d.plain_sql || !in_brackets(rel)) return false;
  bool named = !alias_of(rel).empty();
  if (!named && d.bracketed_set_operands) return false;
  rel.text.prepend("Select * from ");
  if (!named) rel.text.append(" u", d.alias_mark);
  return true;
}

std::string from_part_text(const rel_expr& v) {
  const from_item& f = v.from_part;
  return cat(f.before, v.text.view().substr(f.begin, f.end - f.begin), f.after);
}

void reduce_to_from_part(rel_expr& v) {
  const from_item& f = v.from_part;
  v.text.keep(f.begin, f.end);
  v.text.enclose(f.before, f.after);
}

namespace {

constexpr std::string_view product_select = "Select distinct ", product_from = " from ";

}  // namespace

std::size_t pending_text_size(const rel_expr& v) {
  return product_select.size() + v.select_list.size() + product_from.size() + v.cross_from.size();
}

void write_product_text(rel_expr& v) {
  if (!v.text_pending) return;
  v.text.assign(product_select, v.select_list, product_from, v.cross_from);
  v.text_pending = false;
}

std::string_view fldonly(std::string_view name) { return name.substr(last_part_start(name)); }

}  // namespace relsql
