/*
 * Lists a database's columns with one query and folds its rows, fed one at a time, back into
 * tables.
 */
#include "check/database_tables.h"

#include <string>

#include "check/schema.h"

namespace relsql {

const std::string_view tables_query =
    "SELECT m.name, p.name, p.type FROM sqlite_schema AS m JOIN pragma_table_info(m.name) AS p "
    "WHERE m.type IN ('table', 'view') AND m.name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
    "ORDER BY m.name COLLATE NOCASE, p.cid";

void add_table_column(schema& s, std::string_view table, std::string_view column, std::string_view declared) {
  // A new table starts when the name changes, so a table's rows must arrive together, as ORDER BY
  // delivers them.
  if (s.tables.empty() || s.tables.back().name != table) s.tables.push_back({std::string(table), {}});
  s.tables.back().columns.push_back({std::string(column), type_of_declared(declared), std::string(declared)});
}

}  // namespace relsql
