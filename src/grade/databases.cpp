#include "grade/databases.h"

#include <algorithm>
#include <random>

namespace relsql::grade {

namespace {

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return s;
}

std::string text_of(const value& v) { return v.substr(1); }

std::string string_literal(const std::string& s) { return sql_literal("s" + s); }

bool plain_word(const std::string& name) {
  if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

bool columns_of(Database& db, table_definition& table, std::string& error) {
  row_set columns, keys, primary;
  std::string name = string_literal(table.name);
  if (!rows_of(db, "SELECT cid, name, type FROM pragma_table_info(" + name + ")", columns, error) ||
      !rows_of(db, "SELECT \"from\", \"table\", \"to\", seq FROM pragma_foreign_key_list(" + name + ")", keys, error))
    return false;
  std::sort(columns.rows.begin(), columns.rows.end(),  // by cid, in the table's order
            [](const row& a, const row& b) { return std::stoll(text_of(a[0])) < std::stoll(text_of(b[0])); });
  for (const row& c : columns.rows)
    table.columns.push_back({text_of(c[1]), c[2][0] == 'n' ? "" : text_of(c[2]), lower(text_of(c[1]))});
  for (const row& k : keys.rows) {
    std::string to = k[2][0] == 'n' ? "" : text_of(k[2]);
    if (to.empty()) {  // the parent's primary key, column by column
      if (!rows_of(db, "SELECT name FROM pragma_table_info(" + sql_literal(k[1]) + ") WHERE pk = " +
                           std::to_string(std::stoll(text_of(k[3])) + 1),
                   primary, error))
        return false;
      if (!primary.rows.empty()) to = text_of(primary.rows[0][0]);
    }
    for (column_definition& c : table.columns)
      if (c.name == text_of(k[0]) && !to.empty()) c.values_of = lower(to);
  }
  return true;
}

// Values for a column with none in the database: three numbers, or three
// strings for a declared text type.
std::vector<value> made_up_values(const std::string& declared) {
  std::string type = lower(declared);
  bool text = type.find("char") != std::string::npos || type.find("clob") != std::string::npos ||
              type.find("text") != std::string::npos;
  if (text) return {"sa", "sb", "sc"};
  return {"i1", "i2", "i3"};
}

// 2 to 4 values of the pool (all of a smaller one), drawn without repeats.
std::vector<value> few_of(std::vector<value> pool, std::mt19937_64& random) {
  std::size_t wanted = std::min<std::size_t>(pool.size(), 2 + random() % 3);
  for (std::size_t k = 0; k < wanted; ++k) std::swap(pool[k], pool[k + random() % (pool.size() - k)]);
  pool.resize(wanted);
  return pool;
}

}  // namespace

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
  row_set made;
  if (!rows_of(db,
               "SELECT rowid, type, name, sql FROM sqlite_schema WHERE type IN ('table', 'view') AND name NOT LIKE "
               "'sqlite\\_%' ESCAPE '\\'",
               made, error))
    return false;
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

bool pools_of(Database& db, const database_shape& shape, value_pools& pools, std::string& error) {
  for (const table_definition& t : shape.tables)
    for (const column_definition& c : t.columns) {
      row_set values;
      if (!rows_of(db, "SELECT DISTINCT " + sql_name(c.name) + " FROM " + sql_name(t.name), values, error)) return false;
      std::vector<value>& pool = pools[lower(c.name)];
      for (row& v : values.rows)
        if (std::find(pool.begin(), pool.end(), v[0]) == pool.end()) pool.push_back(std::move(v[0]));
    }
  for (const table_definition& t : shape.tables)
    for (const column_definition& c : t.columns)
      if (pools[c.values_of].empty()) pools[c.values_of] = made_up_values(c.declared);
  return true;
}

bool script_of(Database& db, const database_shape& shape, std::string& script, std::string& error) {
  for (const table_definition& t : shape.tables) script += t.create + ";\n";
  for (const table_definition& t : shape.tables) {
    row_set rows;
    if (!rows_of(db, "SELECT * FROM " + sql_name(t.name), rows, error)) return false;
    for (const row& r : rows.rows) script += "INSERT INTO " + sql_name(t.name) + " VALUES " + sql_tuple(r) + ";\n";
  }
  for (const std::string& v : shape.views) script += v + ";\n";
  return true;
}

std::unique_ptr<Database> copy_of(const std::string& script, std::string& error) {
  std::unique_ptr<Database> db = Database::of_script(script, error);
  row_set none;
  if (db && !rows_of(*db, "PRAGMA foreign_keys = ON", none, error)) db.reset();
  return db;
}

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
  for (const auto& [name, pool] : pools) chosen[name] = few_of(pool, random);
  for (const table_definition& t : shape.tables) {
    std::size_t wanted = random() % 8 == 0 ? 0 : 1 + random() % 6;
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
