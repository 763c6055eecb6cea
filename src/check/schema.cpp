#include "check/schema.h"

#include <algorithm>

#include "text/lexical.h"

namespace relsql {

// A loop for each way of comparing: every relation of every statement is
// looked up, and the one asked once spares a test per table.
const schema::table* schema::find(std::string_view name) const {
  if (table_names_by_case) {
    for (const table& t : tables)
      if (t.name == name) return &t;
  } else {
    for (const table& t : tables)
      if (same_name_but_case(t.name, name)) return &t;
  }
  return nullptr;
}

schema::type type_of_declared(std::string_view declared) {
  std::string upper = lexical::upper_case(declared);
  auto has = [&upper](std::string_view part) { return upper.find(part) != std::string::npos; };
  if (has("INT")) return schema::type::number;
  if (has("CHAR") || has("CLOB") || has("TEXT")) return schema::type::text;
  if (upper.empty() || has("BLOB")) return schema::type::other;
  return schema::type::number;  // REAL, FLOA, DOUB, and the numeric affinity of any other name
}

// The table's name stands before the first "(", its columns' after it.
bool declared_in_quotes(std::string_view create, std::string_view name, bool of_table) {
  std::size_t columns = std::min(create.find('('), create.size());
  std::string_view where = of_table ? create.substr(0, columns) : create.substr(columns);
  for (std::string_view quotes : {"\"\"", "``", "[]"}) {
    std::string quoted = std::string(1, quotes[0]).append(name).append(1, quotes[1]);
    if (where.find(quoted) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace relsql
