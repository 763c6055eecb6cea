// The keys of a server's tables, as its catalog lists them: --schema reads
// them into the tables the SQL writer is given (postgresql.cpp,
// mariadb.cpp), --grade makes its random databases with them
// (grade/databases.cpp).
#pragma once

namespace relsql::catalog {

// A row per column of a key, of the same columns for each kind of server,
// each key's columns together and in order: table's place, key's name,
// column's place in it, table, 'p' primary, 'u' unique or 'f' foreign,
// column, the table and column it refers to.
inline constexpr const char* postgresql_keys =
    "SELECT c.oid, k.conname, u.place, c.relname, k.contype::text, a.attname, f.relname, fa.attname "
    "FROM pg_catalog.pg_constraint k JOIN pg_catalog.pg_class c ON c.oid = k.conrelid "
    "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
    "CROSS JOIN LATERAL unnest(k.conkey, k.confkey) WITH ORDINALITY AS u(col, fcol, place) "
    "JOIN pg_catalog.pg_attribute a ON a.attrelid = k.conrelid AND a.attnum = u.col "
    "LEFT JOIN pg_catalog.pg_class f ON f.oid = k.confrelid "
    "LEFT JOIN pg_catalog.pg_attribute fa ON fa.attrelid = k.confrelid AND fa.attnum = u.fcol "
    "WHERE k.contype IN ('p', 'u', 'f') AND c.relkind IN ('r', 'p') "
    "AND n.nspname NOT IN ('pg_catalog', 'information_schema') AND pg_catalog.pg_table_is_visible(c.oid) "
    "ORDER BY 1, 2, 3";
// KEY_COLUMN_USAGE alone, which a user who may only read the tables sees
// (TABLE_CONSTRAINTS shows such a user nothing): a primary key is named
// PRIMARY, a foreign key refers to a table, and any other key is unique.
inline constexpr const char* mariadb_keys =
    "SELECT TABLE_NAME, CONSTRAINT_NAME, ORDINAL_POSITION, TABLE_NAME, "
    "CASE WHEN CONSTRAINT_NAME = 'PRIMARY' THEN 'p' WHEN REFERENCED_TABLE_NAME IS NULL THEN 'u' ELSE 'f' END, "
    "COLUMN_NAME, REFERENCED_TABLE_NAME, REFERENCED_COLUMN_NAME FROM information_schema.KEY_COLUMN_USAGE "
    "WHERE TABLE_SCHEMA = DATABASE() AND (REFERENCED_TABLE_SCHEMA IS NULL OR REFERENCED_TABLE_SCHEMA = DATABASE()) "
    "ORDER BY 1, 2, 3";

}  // namespace relsql::catalog
