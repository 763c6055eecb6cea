#include "sqlgen/rel_expr.h"

#include <algorithm>

namespace relsql {

void mergefields(rel_expr& out, const rel_expr& b) {
  if (out.fields.empty() || b.fields.empty()) return;
  for (const std::string& name : b.fields)
    if (std::find(out.fields.begin(), out.fields.end(), name) == out.fields.end())
      out.fields.push_back(name);
}

std::string_view fldonly(std::string_view name) {
  std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? name : name.substr(dot + 1);
}

}  // namespace relsql
