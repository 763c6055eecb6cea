// A SQLite database's tables as the checks and the SQL writer read them:
// the query that lists their columns and unique keys, and the schema made
// of its rows. --run and --schema read a database's tables
// through it, and so does the browser page (web/) through sql.js.
#pragma once

#include <string_view>

#include "relsql/relsql.h"

namespace relsql {

// A row per column of every table and view: (table, column, declared type,
// the table's CREATE statement, 1 for a column that is never NULL, its
// place in the primary key from 1 or 0, NULL), the tables in the order of
// schema::tables and their columns in order; then a row per column of
// every UNIQUE constraint or unique index on columns (not on expressions,
// not partial): (table, column, NULL, NULL, 0, 0, its place in the index
// from 0), each index's columns together and in order. Further cells
// order the rows.
extern const std::string_view tables_query;

// Adds a row of tables_query of a column to s.
void add_table_column(schema& s, std::string_view table, std::string_view column, std::string_view declared,
                      std::string_view create, bool not_null = false, int primary_place = 0);

// Adds a row of tables_query of a unique key's column to s, whose tables
// are read already: first for the first column of a key.
void add_unique_key_column(schema& s, std::string_view table, std::string_view column, bool first);

}  // namespace relsql
