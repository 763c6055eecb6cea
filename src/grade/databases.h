// --grade: what the answers run on. The tables of a database and its
// contents as an SQL script, and the random databases made in the shape of
// the first SOURCE: its tables, types, keys and NOT NULLs, with few values
// per column, taken from that SOURCE's own, so that joins, divisions and a
// restriction's constants find rows. A server's tables are read from its
// catalog and made in SQLite, where its random databases and
// counterexamples are.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "grade/rows.h"
#include "run/database.h"

namespace relsql::grade {

struct column_definition {
  std::string name;
  std::string declared;  // its type as declared
  // The values it takes in a random database come from the column of this
  // name (in lower case): its own, or for a foreign key the one it refers to.
  std::string values_of;
};

struct table_definition {
  std::string name;
  std::string create;  // its CREATE TABLE, as declared
  std::vector<column_definition> columns;
};

// A database's tables, in the order they were made, and its views.
struct database_shape {
  std::vector<table_definition> tables;
  std::vector<std::string> views;  // their CREATE VIEW
};

// The distinct values of each column name (in lower case) in a database.
using value_pools = std::map<std::string, std::vector<value>>;

// The rows of one query; false with SQLite's message in error.
bool rows_of(Database& db, const std::string& sql, row_set& rows, std::string& error);
// A name as SQL writes it: in double quotes unless it is a plain word.
std::string sql_name(const std::string& name);

// The tables of the database and their CREATE TABLE statements; for a
// server, those of its current schema (PostgreSQL: as the search_path shows
// them) or database, written for SQLite from its catalog: the columns and
// their types, NOT NULL, primary keys, UNIQUE, and the foreign keys among
// them, the tables a foreign key refers to first. A server's views are left
// out: their definitions are in its own SQL.
bool shape_of(Database& db, database_shape& shape, std::string& error);
bool pools_of(Database& db, const database_shape& shape, value_pools& pools, std::string& error);
// The database as a script that makes it again: CREATE TABLE, an INSERT a
// row, then the views.
bool script_of(Database& db, const database_shape& shape, std::string& script, std::string& error);
// A writable copy of a script's database, its foreign keys enforced.
std::unique_ptr<Database> copy_of(const std::string& script, std::string& error);

// Random database `number` (from 1) of the seed: the tables of shape, 0 to 6
// rows each, each column's values drawn from 2 to 4 of its pool's; a row
// the keys, NOT NULLs or checks refuse is left out. The same seed and
// number give the same database.
std::unique_ptr<Database> random_database(const database_shape& shape, const value_pools& pools, std::uint64_t seed,
                                          int number, std::string& error);

}  // namespace relsql::grade
