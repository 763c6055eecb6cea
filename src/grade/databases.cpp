/*
 * Reads the tables, keys, views and column values of a SQLite, PostgreSQL or MariaDB database and
 * builds SQLite databases of the same shape, either as a script of its contents or filled with
 * random rows. shape_of comes first, and pools_of, script_of and random_database all work from its
 * result; a server's catalog is first turned into CREATE TABLE statements, run in SQLite and read
 * back from there. Columns are tied together by values_of, the lower-case name of the pool they
 * draw from, so a foreign key and the column it refers to share values. Functions that can fail
 * return false or null, with error passed down to the database call.
 */
#include "grade/databases.h"

#include "run/catalog.h"

#include <algorithm>
#include <cctype>
#include <random>

namespace relsql::grade {

namespace {

// Changes only ASCII letters, whatever the locale, so pool names compare the same everywhere.
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return s;
}

// Drops the one-letter tag in front of a value: "i42" gives "42". The value must not be empty, and
// a null has to be recognised by its 'n' before this call, since the result no longer shows it.
std::string text_of(const value& v) { return v.substr(1); }

std::string string_literal(const std::string& s) { return sql_literal("s" + s); }

bool plain_word(const std::string& name) {
  // A leading digit rules a name out, so "2nd" gets quoted while "nd2" stays as it is.
  if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

// A name in the quotes of the database's engine, as the catalog spells it.
std::string quoted_in(const Database& db, const std::string& name) {
  // The quotes are always added, because PostgreSQL would fold an unquoted Name to name and miss
  // the table. MariaDB by default reads double quotes as a string, hence the backtick.
  char quote = db.engine() == "mariadb" ? '`' : '"';
  std::string quoted(1, quote);
  for (char c : name) quoted += c == quote ? std::string(2, c) : std::string(1, c);
  return quoted + quote;
}

bool columns_of(Database& db, table_definition& table, std::string& error) {
  row_set columns, keys, primary;
  std::string name = string_literal(table.name);
  if (!rows_of(db, "SELECT cid, name, type FROM pragma_table_info(" + name + ")", columns, error) ||
      !rows_of(db, "SELECT \"from\", \"table\", \"to\", seq FROM pragma_foreign_key_list(" + name + ")", keys, error))
    return false;
  // The cid is compared as a number because as text "10" would come before "2". Rows are later
  // inserted without a column list, so this order has to be the table's own.
  std::sort(columns.rows.begin(), columns.rows.end(),  // by cid, in the table's order
            [](const row& a, const row& b) { return std::stoll(text_of(a[0])) < std::stoll(text_of(b[0])); });
  for (const row& c : columns.rows)
    table.columns.push_back({text_of(c[1]), c[2][0] == 'n' ? "" : text_of(c[2]), lower(text_of(c[1]))});
  for (const row& k : keys.rows) {
    std::string to = k[2][0] == 'n' ? "" : text_of(k[2]);
    // SQLite gives a null "to" when REFERENCES names only the table. There seq counts from 0 and
    // pk from 1, so the key's second column, seq 1, is matched with the parent's column where pk =
    // 2.
    if (to.empty()) {  // the parent's primary key, column by column
      if (!rows_of(db, "SELECT name FROM pragma_table_info(" + sql_literal(k[1]) + ") WHERE pk = " +
                           std::to_string(std::stoll(text_of(k[3])) + 1),
                   primary, error))
        return false;
      if (!primary.rows.empty()) to = text_of(primary.rows[0][0]);
    }
    // When no parent column was found, to is still empty and the column keeps its own name as
    // values_of.
    for (column_definition& c : table.columns)
      if (c.name == text_of(k[0]) && !to.empty()) c.values_of = lower(to);
  }
  return true;
}

// A server's catalog, as rows of the same columns for each kind of server,
// sorted by their first values: a column (table's place, column's place,
// table, column, type, 1 for NOT NULL), and a column of a key (run/catalog.h).
constexpr const char* postgresql_columns =
    "SELECT c.oid, a.attnum, c.relname, a.attname, pg_catalog.format_type(a.atttypid, a.atttypmod), "
    "CASE WHEN a.attnotnull THEN 1 ELSE 0 END "
    "FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
    "JOIN pg_catalog.pg_attribute a ON a.attrelid = c.oid "
    "WHERE c.relkind IN ('r', 'p') AND a.attnum > 0 AND NOT a.attisdropped "
    "AND n.nspname NOT IN ('pg_catalog', 'information_schema') AND pg_catalog.pg_table_is_visible(c.oid)";
// The table name stands in for a table number in the first place, so the columns of one table
// still share their first value. The comparison with 'NO' yields 1 or 0, as the CASE does for
// PostgreSQL.
constexpr const char* mariadb_columns =
    "SELECT c.TABLE_NAME, c.ORDINAL_POSITION, c.TABLE_NAME, c.COLUMN_NAME, c.COLUMN_TYPE, c.IS_NULLABLE = 'NO' "
    "FROM information_schema.COLUMNS c JOIN information_schema.TABLES t "
    "ON t.TABLE_SCHEMA = c.TABLE_SCHEMA AND t.TABLE_NAME = c.TABLE_NAME "
    "WHERE c.TABLE_SCHEMA = DATABASE() AND t.TABLE_TYPE = 'BASE TABLE'";
// A server's type as SQLite reads a declared type: its words and a
// "(N)" or "(N, M)" after them, up to anything else ("integer[]",
// "enum('a', 'b')"), which SQLite would not parse.
std::string type_for_sqlite(std::string_view declared) {
  std::string type;
  for (std::size_t k = 0; k < declared.size(); ++k) {
    char c = declared[k];
    if (c == '(') {
      std::size_t close = declared.find(')', k);
      std::string_view inside = declared.substr(k + 1, close == std::string_view::npos ? 0 : close - k - 1);
      // "numeric(10,2)" passes whole, and k jumps to the closing parenthesis. "enum('a', 'b')"
      // fails on the quote and ends as "enum", as does a type whose parenthesis never closes.
      if (close == std::string_view::npos || inside.find_first_not_of("0123456789, ") != std::string_view::npos) break;
      type.append(declared.substr(k, close - k + 1));
      k = close;
    } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == ' ') {
      type += c;
    } else {
      break;
    }
  }
  while (!type.empty() && type.back() == ' ') type.pop_back();
  return type;
}

// A key of a server's table: its kind, its columns, and for a foreign key
// the table and columns it refers to.
struct server_key {
  std::string kind, refers_to;
  std::vector<std::string> columns, referred;
};

struct server_table {
  std::string name;
  std::vector<std::string> columns;  // each as CREATE TABLE writes it
  std::vector<server_key> keys;
};

std::string name_list(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& n : names) list += (list.empty() ? "" : ", ") + sql_name(n);
  return list;
}

std::string create_of(const server_table& t, const std::vector<server_table>& tables) {
  std::string create = "CREATE TABLE " + sql_name(t.name) + " (";
  for (std::size_t k = 0; k < t.columns.size(); ++k) create += (k ? ", " : "") + t.columns[k];
  for (const server_key& key : t.keys) {
    if (key.kind == "p") create += ", PRIMARY KEY (" + name_list(key.columns) + ")";
    if (key.kind == "u") create += ", UNIQUE (" + name_list(key.columns) + ")";
    // A foreign key to a table outside the list is left out, since SQLite would refuse inserts
    // into a table whose parent doesn't exist.
    bool known = std::any_of(tables.begin(), tables.end(), [&](const server_table& r) { return r.name == key.refers_to; });
    if (key.kind == "f" && known)
      create += ", FOREIGN KEY (" + name_list(key.columns) + ") REFERENCES " + sql_name(key.refers_to) + " (" +
                name_list(key.referred) + ")";
  }
  return create + ")";
}

// The tables in an order where each comes after those its foreign keys
// refer to (in their own order where a cycle leaves no other).
void order_by_references(std::vector<server_table>& tables) {
  std::vector<server_table> ordered;
  while (!tables.empty()) {
    // A table is ready when none of its foreign keys points to another table still waiting;
    // references to itself or to tables outside the list don't hold it back. With orders referring
    // to customers, customers goes first. random_database depends on this order, as it inserts
    // with foreign keys enforced.
    auto ready = std::find_if(tables.begin(), tables.end(), [&](const server_table& t) {
      return std::all_of(t.keys.begin(), t.keys.end(), [&](const server_key& k) {
        return k.kind != "f" || k.refers_to == t.name ||
               std::none_of(tables.begin(), tables.end(), [&](const server_table& r) { return r.name == k.refers_to; });
      });
    });
    // In a cycle no table is ready, so the first one waiting is taken; every pass removes one
    // table and the loop ends.
    if (ready == tables.end()) ready = tables.begin();
    ordered.push_back(std::move(*ready));
    tables.erase(ready);
  }
  tables = std::move(ordered);
}

// The server's tables as a script of SQLite's CREATE TABLE statements.
bool server_creates(Database& server, std::string& script, std::string& error) {
  bool postgresql = server.engine() == "postgresql";
  row_set columns, keys;
  if (!rows_of(server, postgresql ? postgresql_columns : mariadb_columns, columns, error) ||
      !rows_of(server, postgresql ? catalog::postgresql_keys : catalog::mariadb_keys, keys, error))
    return false;
  std::vector<server_table> tables;
  for (const row& c : columns.rows) {
    // A new table starts whenever the name changes, so the rows of one table must arrive next to
    // each other and in column order.
    if (tables.empty() || tables.back().name != text_of(c[2])) tables.push_back({text_of(c[2]), {}, {}});
    std::string type = type_for_sqlite(text_of(c[4]));
    tables.back().columns.push_back(sql_name(text_of(c[3])) + (type.empty() ? "" : " " + type) +
                                    (c[5] == "i1" ? " NOT NULL" : ""));
  }
  for (std::size_t k = 0; k < keys.rows.size(); ++k) {
    const row& r = keys.rows[k];
    auto table = std::find_if(tables.begin(), tables.end(), [&](const server_table& t) { return t.name == text_of(r[3]); });
    if (table == tables.end()) continue;
    // The first two values identify a key. A key over two columns comes as two adjacent rows that
    // agree in both, which makes one server_key with two columns; a change in either starts the
    // next key.
    if (k == 0 || keys.rows[k - 1][0] != r[0] || keys.rows[k - 1][1] != r[1])
      table->keys.push_back({text_of(r[4]), r[6][0] == 'n' ? "" : text_of(r[6]), {}, {}});
    table->keys.back().columns.push_back(text_of(r[5]));
    if (r[7][0] != 'n') table->keys.back().referred.push_back(text_of(r[7]));
  }
  // Must come before the script is written: SQLite keeps the order of creation, and shape_of reads
  // the tables back in that order.
  order_by_references(tables);
  for (const server_table& t : tables) script += create_of(t, tables) + ";\n";
  return true;
}

// Values for a column with none in the database: three numbers, or three
// strings for a declared text type.
std::vector<value> made_up_values(const std::string& declared) {
  // These three substrings are the ones that give a column text affinity in SQLite, so
  // "VARCHAR(20)" gets strings, while "integer" or an empty type gets numbers.
  std::string type = lower(declared);
  bool text = type.find("char") != std::string::npos || type.find("clob") != std::string::npos ||
              type.find("text") != std::string::npos;
  if (text) return {"sa", "sb", "sc"};
  return {"i1", "i2", "i3"};
}

// 2 to 4 values of the pool (all of a smaller one), drawn without repeats.
std::vector<value> few_of(std::vector<value> pool, std::mt19937_64& random) {
  std::size_t wanted = std::min<std::size_t>(pool.size(), 2 + random() % 3);
  // A shuffle stopped after the wanted places: each step swaps in one of the values not yet fixed.
  // An empty pool gives wanted = 0 and comes back empty.
  for (std::size_t k = 0; k < wanted; ++k) std::swap(pool[k], pool[k + random() % (pool.size() - k)]);
  pool.resize(wanted);
  return pool;
}

}  // namespace

// Replaces what rows held before. After a false return the rows are not finished and should not be
// used.
bool rows_of(Database& db, const std::string& sql, row_set& rows, std::string& error) {
  rows = {};
  row_collector collect(rows);
  if (!db.query(sql, collect, error)) return false;
  collect.finish();
  return true;
}

std::string sql_name(const std::string& name) {
  if (plain_word(name)) return name;
  std::string quoted = "\"";
  for (char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

bool shape_of(Database& db, database_shape& shape, std::string& error) {
  // The recursive call sees a SQLite database and goes on below. Only tables are carried over from
  // a server, so its shape has no views.
  if (db.engine() != "sqlite") {  // the same tables made in SQLite, and their shape there
    std::string script;
    if (!server_creates(db, script, error)) return false;
    std::unique_ptr<Database> made = Database::of_script(script, error);
    return made && shape_of(*made, shape, error);
  }
  row_set made;
  // The escaped underscore matches literally and skips SQLite's own tables such as
  // sqlite_sequence, but keeps one named "sqliteX".
  if (!rows_of(db,
               "SELECT rowid, type, name, sql FROM sqlite_schema WHERE type IN ('table', 'view') AND name NOT LIKE "
               "'sqlite\\_%' ESCAPE '\\'",
               made, error))
    return false;
  // Sorting by rowid as a number follows the order of creation, so a view comes after the views it
  // was built on.
  std::sort(made.rows.begin(), made.rows.end(),
            [](const row& a, const row& b) { return std::stoll(text_of(a[0])) < std::stoll(text_of(b[0])); });
  for (const row& m : made.rows) {
    if (text_of(m[1]) == "view") {
      shape.views.push_back(text_of(m[3]));
      continue;
    }
    table_definition table{text_of(m[2]), text_of(m[3]), {}};
    if (!columns_of(db, table, error)) return false;
    shape.tables.push_back(std::move(table));
  }
  return true;
}

// Gathers the distinct values under each lower-case column name, so "ID" in one table and "id" in
// another feed one pool. A second pass, run once all tables are read, makes up values for a
// values_of whose pool is still empty; the first column to need it decides their type.
bool pools_of(Database& db, const database_shape& shape, value_pools& pools, std::string& error) {
  for (const table_definition& t : shape.tables)
    for (const column_definition& c : t.columns) {
      row_set values;
      if (!rows_of(db, "SELECT DISTINCT " + quoted_in(db, c.name) + " FROM " + quoted_in(db, t.name), values, error))
        return false;
      std::vector<value>& pool = pools[lower(c.name)];
      for (row& v : values.rows)
        if (std::find(pool.begin(), pool.end(), v[0]) == pool.end()) pool.push_back(std::move(v[0]));
    }
  for (const table_definition& t : shape.tables)
    for (const column_definition& c : t.columns)
      if (pools[c.values_of].empty()) pools[c.values_of] = made_up_values(c.declared);
  return true;
}

// Appends to script: all tables, then their rows, then the views. Reading quotes names for db's
// engine, while the script is written for SQLite. INSERT names no columns, so SELECT * and the
// CREATE TABLE must agree on their order.
bool script_of(Database& db, const database_shape& shape, std::string& script, std::string& error) {
  for (const table_definition& t : shape.tables) script += t.create + ";\n";
  for (const table_definition& t : shape.tables) {
    row_set rows;
    if (!rows_of(db, "SELECT * FROM " + quoted_in(db, t.name), rows, error)) return false;
    for (const row& r : rows.rows) script += "INSERT INTO " + sql_name(t.name) + " VALUES " + sql_tuple(r) + ";\n";
  }
  for (const std::string& v : shape.views) script += v + ";\n";
  return true;
}

std::unique_ptr<Database> copy_of(const std::string& script, std::string& error) {
  std::unique_ptr<Database> db = Database::of_script(script, error);
  row_set none;
  // Enforcement is a setting of the connection, not of the stored data. It is switched on after
  // the script has run, and a database where that fails is dropped rather than returned.
  if (db && !rows_of(*db, "PRAGMA foreign_keys = ON", none, error)) db.reset();
  return db;
}

// The same shape, pools, seed and number lead to the same draws. The pools must come from pools_of
// for this shape: a missing values_of would make chosen.at throw, and an empty pool would divide
// by zero.
std::unique_ptr<Database> random_database(const database_shape& shape, const value_pools& pools, std::uint64_t seed,
                                          int number, std::string& error) {
  std::string creates;
  for (const table_definition& t : shape.tables) creates += t.create + ";\n";
  for (const std::string& v : shape.views) creates += v + ";\n";
  std::unique_ptr<Database> db = copy_of(creates, error);
  if (!db) return nullptr;
  std::seed_seq seeds{static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(seed >> 32),
                      static_cast<std::uint32_t>(number)};
  std::mt19937_64 random(seeds);
  std::map<std::string, std::vector<value>> chosen;
  // Narrowing each pool to a few values before filling makes repeats within a column and matches
  // between tables likely.
  for (const auto& [name, pool] : pools) chosen[name] = few_of(pool, random);
  for (const table_definition& t : shape.tables) {
    // One time in eight the table stays empty; otherwise it aims for 1 to 6 rows.
    std::size_t wanted = random() % 8 == 0 ? 0 : 1 + random() % 6;
    // Refused rows count as tries but not as made, so a table aiming for 3 rows stops after 12
    // tries at most and may end up with fewer, or none.
    for (std::size_t tries = 0, made = 0; made < wanted && tries < 4 * wanted; ++tries) {
      row r;
      for (const column_definition& c : t.columns) {
        const std::vector<value>& values = chosen.at(c.values_of);
        r.push_back(values[random() % values.size()]);
      }
      row_set none;
      std::string refused;  // by a key, a NOT NULL or a check: the row is left out
      if (rows_of(*db, "INSERT INTO " + sql_name(t.name) + " VALUES " + sql_tuple(r), none, refused)) ++made;
    }
  }
  return db;
}

}  // namespace relsql::grade
