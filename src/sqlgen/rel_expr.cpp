#include "sqlgen/rel_expr.h"

#include <algorithm>
#include <unordered_set>

namespace relsql {

// Short lists, those of real statements, are searched; long ones are
// indexed, so that merging stays linear however many fields a list has.
void mergefields(rel_expr& out, const rel_expr& b) {
  if (out.fields.empty() || b.fields.empty()) return;
  if (out.fields.size() * b.fields.size() <= short_lists) {
    for (const std::string& name : b.fields)
      if (std::find(out.fields.begin(), out.fields.end(), name) == out.fields.end())
        out.fields.push_back(name);
    return;
  }
  out.fields.reserve(out.fields.size() + b.fields.size());  // keeps the views valid
  std::unordered_set<std::string_view> present(out.fields.begin(), out.fields.end());
  for (const std::string& name : b.fields)
    if (present.insert(name).second) out.fields.push_back(name);
}

void enclose(std::string& text, std::string_view before, std::string_view after) {
  std::size_t size = before.size() + text.size() + after.size();
  if (size > text.capacity()) {
    std::string enclosed;
    enclosed.reserve(std::max(size, 2 * text.capacity()));
    append(enclosed, before, text, after);
    text.swap(enclosed);
    return;
  }
  std::size_t old = text.size();
  text.resize(size);
  char* p = text.data();
  std::char_traits<char>::move(p + before.size(), p, old);
  std::char_traits<char>::copy(p, before.data(), before.size());
  std::char_traits<char>::copy(p + before.size() + old, after.data(), after.size());
}

std::string_view fldonly(std::string_view name) {
  std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? name : name.substr(dot + 1);
}

}  // namespace relsql
