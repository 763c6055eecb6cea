#include "sqlgen/rel_expr.h"

#include <algorithm>

namespace relsql {

bool field_list::contains(std::string_view name) const {
  if (!index_.empty()) return index_.contains(name);
  return std::find(names_.begin(), names_.end(), name) != names_.end();
}

// Indexes the name just added, or the whole list when it has just become
// too long to search.
void field_list::index_last() {
  if (!index_.empty())
    index_.insert(names_.back());
  else
    index_.insert(names_.begin(), names_.end());
}

void clear(rel_expr& v) {
  v.text.clear();
  v.text_pending = false;
  v.from_part = {};
  v.is_query = v.opaque = v.no_merge = v.kind = 0;
  v.cross_from.clear();
  v.select_list.clear();
  v.fields.clear();
  v.set_operator = {};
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

void mergefields(rel_expr& out, const rel_expr& b) {
  if (out.fields.empty() || b.fields.empty()) return;
  for (const std::string& name : b.fields)
    if (!out.fields.contains(name)) out.fields.push_back(name);
}

std::string_view fldonly(std::string_view name) {
  std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? name : name.substr(dot + 1);
}

}  // namespace relsql
