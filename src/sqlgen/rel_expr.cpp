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
