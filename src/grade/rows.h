// --grade: the rows of a query's answer as a set, compared with another's
// (rows as sets, columns by name where the names agree, else by position),
// and each value written as SQL and as JSON.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "run/database.h"

namespace relsql::grade {

// A value as a tag and its text: 'n' NULL (no text), 'i' a number, 's' a
// string. A number is written as SQLite writes it, except that a real with
// an integer value is written as that integer: 12.0 and 12 compare equal
// in SQL, and so they are the same value here.
using value = std::string;
using row = std::vector<value>;

value value_of(const cell& c);
// The order rows are kept and shown in: NULL, then numbers by value, then
// strings by their bytes.
bool value_less(const value& a, const value& b);
bool row_less(const row& a, const row& b);
// The value as an SQL literal: NULL, 12, 'it''s'.
std::string sql_literal(const value& v);
// A row as an SQL tuple: ('S1', 20).
std::string sql_tuple(const row& r);
// Appends the row as a JSON array: strings as strings, numbers as numbers.
void append_json_row(std::string& out, const row& r);

// An answer: its column names and its rows, sorted, each once.
struct row_set {
  std::vector<std::string> columns;
  std::vector<row> rows;
};

// Collects a query's answer into a row_set; call finish() after it.
class row_collector : public result_sink {
 public:
  explicit row_collector(row_set& into) : into_(into) {}
  void columns(std::span<const std::string> names) override;
  void row(std::span<const cell> cells) override;
  void finish();

 private:
  row_set& into_;
};

// How an answer stands against the reference's on one database: the same,
// another number of columns (message says so), or other rows.
struct difference {
  bool differs = false;
  std::string message;                // for another number of columns
  std::vector<row> missing, extra;    // in the reference's column order
};

difference compare(const row_set& expected, const row_set& answer);

}  // namespace relsql::grade
