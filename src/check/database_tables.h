// A SQLite database's tables as the checks read them: the query that lists
// their columns, and the schema made of its rows. --run and --schema read a
// database's tables through it, and so does the browser page (web/) through
// sql.js.
#pragma once

#include <string_view>

#include "relsql/relsql.h"

namespace relsql {

// A row per column of every table and view: (table, column, declared type),
// the tables in the order of schema::tables and their columns in order.
extern const std::string_view tables_query;

// Adds a row of tables_query to s.
void add_table_column(schema& s, std::string_view table, std::string_view column, std::string_view declared);

}  // namespace relsql
