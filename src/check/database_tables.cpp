#include "check/database_tables.h"

#include <algorithm>
#include <string>

#include "check/schema.h"

namespace relsql {

// A rowid table's primary key of one column declared INTEGER is the rowid,
// which is never NULL. The rows of the unique keys follow those of the
// columns.
const std::string_view tables_query =
    "SELECT m.name, p.name, p.type, m.sql, p.\"notnull\" OR (p.pk = 1 AND upper(p.type) = 'INTEGER' "
    "AND upper(m.sql) NOT LIKE '%WITHOUT ROWID%' "
    "AND NOT EXISTS (SELECT 1 FROM pragma_table_info(m.name) AS k WHERE k.pk > 1)), p.pk, NULL, "
    "0 AS part, m.name AS t, '' AS i, p.cid AS place "
    "FROM sqlite_schema AS m JOIN pragma_table_info(m.name) AS p "
    "WHERE m.type IN ('table', 'view') AND m.name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
    "UNION ALL "
    "SELECT m.name, c.name, NULL, NULL, 0, 0, c.seqno, 1, m.name, i.name, c.seqno "
    "FROM sqlite_schema AS m JOIN pragma_index_list(m.name) AS i JOIN pragma_index_info(i.name) AS c "
    "WHERE m.type = 'table' AND i.\"unique\" AND NOT i.partial AND i.origin <> 'pk' "
    "AND NOT EXISTS (SELECT 1 FROM pragma_index_info(i.name) AS e WHERE e.name IS NULL) "
    "ORDER BY part, t COLLATE NOCASE, i, place";

void add_table_column(schema& s, std::string_view table, std::string_view column, std::string_view declared,
                      std::string_view create, bool not_null, int primary_place) {
  if (s.tables.empty() || s.tables.back().name != table)
    s.tables.push_back({std::string(table), {}, declared_in_quotes(create, table, true)});
  schema::table& t = s.tables.back();
  t.columns.push_back({std::string(column), type_of_declared(declared), std::string(declared),
                       declared_in_quotes(create, column, false), not_null});
  if (primary_place <= 0) return;
  if (t.keys.empty()) t.keys.push_back({{}, true});
  std::vector<std::string>& columns = t.keys[0].columns;
  columns.resize(std::max(columns.size(), static_cast<std::size_t>(primary_place)));
  columns[static_cast<std::size_t>(primary_place) - 1] = column;
}

void add_unique_key_column(schema& s, std::string_view table, std::string_view column, bool first) {
  auto t = std::find_if(s.tables.begin(), s.tables.end(), [&](const schema::table& x) { return x.name == table; });
  if (t == s.tables.end()) return;
  if (first || t->keys.empty() || t->keys.back().primary) t->keys.push_back({});
  t->keys.back().columns.emplace_back(column);
}

}  // namespace relsql
