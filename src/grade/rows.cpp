/*
 * Turns the cells of a query's answer into tagged text values, keeps the answer as a sorted set of
 * rows and finds how two such sets differ. A row_collector fills a row_set through columns() and
 * row(), and finish() must then sort it and drop duplicates, since compare() relies on sorted
 * expected rows. All sorting and set arithmetic go through row_less, so they agree on one order.
 * The SQL and JSON writers read the same tags back.
 */
#include "grade/rows.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>

#include "output/json.h"

namespace relsql::grade {

namespace {

// A real with an integer value, as that integer; any other number as written.
std::string number_text(const cell& c) {
  if (c.kind != cell::real) return std::string(c.text);
  // Below 1e15 a double holds integers exactly and the cast cannot overflow: 12.0 becomes "12",
  // while 2.5 and 1e20 keep their text.
  double x = std::strtod(std::string(c.text).c_str(), nullptr);
  if (std::nearbyint(x) == x && std::fabs(x) < 1e15) return std::to_string(static_cast<long long>(x));
  return std::string(c.text);
}

std::string lower(std::string_view s) {
  std::string l(s);
  for (char& c : l) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return l;
}

// Where each answer column stands among the expected ones: by name when the
// two sets of names are the same (without case, each name once), else in
// its own place.
std::vector<std::size_t> column_order(const std::vector<std::string>& expected, const std::vector<std::string>& answer) {
  std::vector<std::size_t> order(answer.size());
  // The identity order is the fallback when the names do not match.
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::vector<std::string> e, a;
  for (const std::string& n : expected) e.push_back(lower(n));
  for (const std::string& n : answer) a.push_back(lower(n));
  std::vector<std::string> sorted_e = e, sorted_a = a;
  std::sort(sorted_e.begin(), sorted_e.end());
  std::sort(sorted_a.begin(), sorted_a.end());
  // Checking the expected names is enough, as the next test also demands that both sorted lists be
  // equal.
  bool each_once = std::adjacent_find(sorted_e.begin(), sorted_e.end()) == sorted_e.end();
  if (sorted_e != sorted_a || !each_once) return order;
  // For expected (A, B) and answer (b, a) the order is {1, 0}: answer column 0 belongs in place 1.
  for (std::size_t k = 0; k < a.size(); ++k)
    order[k] = static_cast<std::size_t>(std::find(e.begin(), e.end(), a[k]) - e.begin());
  return order;
}

std::string names_of(const std::vector<std::string>& columns) {
  std::string text;
  for (const std::string& c : columns) text += (text.empty() ? "" : ", ") + c;
  return text;
}

}  // namespace

value value_of(const cell& c) {
  if (c.kind == cell::null) return "n";
  value v(1, c.kind == cell::string ? 's' : 'i');
  v += c.kind == cell::string ? std::string(c.text) : number_text(c);
  return v;
}

bool value_less(const value& a, const value& b) {
  auto rank = [](char tag) { return tag == 'n' ? 0 : tag == 'i' ? 1 : 2; };
  // The rank is needed because the tags' own letters would put 'i' before 'n'.
  if (a[0] != b[0]) return rank(a[0]) < rank(b[0]);
  if (a[0] == 'i') {
    double x = std::strtod(a.c_str() + 1, nullptr), y = std::strtod(b.c_str() + 1, nullptr);
    if (x != y) return x < y;
  }
  // Numbers too long for a double can convert to the same one, so their text decides and they stay
  // distinct.
  return a < b;
}

bool row_less(const row& a, const row& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), value_less);
}

std::string sql_literal(const value& v) {
  if (v[0] == 'n') return "NULL";
  if (v[0] == 'i') return v.substr(1);
  std::string quoted = "'";
  // A quote inside the string is doubled, so it's becomes 'it''s'.
  for (char c : std::string_view(v).substr(1)) quoted += c == '\'' ? std::string("''") : std::string(1, c);
  return quoted + "'";
}

std::string sql_tuple(const row& r) {
  std::string text = "(";
  for (std::size_t k = 0; k < r.size(); ++k) text += (k ? ", " : "") + sql_literal(r[k]);
  return text + ")";
}

void append_json_row(std::string& out, const row& r) {
  out += '[';
  for (std::size_t k = 0; k < r.size(); ++k) {
    if (k) out += ',';
    if (r[k][0] == 'n') out += "null";
    else if (r[k][0] == 'i') out += r[k].substr(1);
    else append_json_string(out, std::string_view(r[k]).substr(1));
  }
  out += ']';
}

void row_collector::columns(std::span<const std::string> names) { into_.columns.assign(names.begin(), names.end()); }

void row_collector::row(std::span<const cell> cells) {
  // Qualified because the member function row hides the type's name here.
  grade::row r;
  r.reserve(cells.size());
  for (const cell& c : cells) r.push_back(value_of(c));
  into_.rows.push_back(std::move(r));
}

void row_collector::finish() {
  // unique drops only neighbours, so the sort has to come first.
  std::sort(into_.rows.begin(), into_.rows.end(), row_less);
  into_.rows.erase(std::unique(into_.rows.begin(), into_.rows.end()), into_.rows.end());
}

difference compare(const row_set& expected, const row_set& answer) {
  difference d;
  // Rows of different widths are not compared: only the message is set, and missing and extra stay
  // empty.
  if (expected.columns.size() != answer.columns.size()) {
    d.differs = true;
    std::size_t n = answer.columns.size(), wanted = expected.columns.size();
    d.message = "gives " + std::to_string(n) + (n == 1 ? " column (" : " columns (") + names_of(answer.columns) +
                ") where " + std::to_string(wanted) + (wanted == 1 ? " is" : " are") + " expected (" +
                names_of(expected.columns) + ")";
    return d;
  }
  std::vector<std::size_t> order = column_order(expected.columns, answer.columns);
  std::vector<row> rows;
  rows.reserve(answer.rows.size());
  for (const row& a : answer.rows) {
    row r(a.size());
    // With order {1, 0} the answer row (1, 'x') becomes ('x', 1), in the reference's column order.
    for (std::size_t k = 0; k < a.size(); ++k) r[order[k]] = a[k];
    rows.push_back(std::move(r));
  }
  // Moving columns can break the order finish() made, and set_difference needs both ranges sorted
  // by row_less.
  std::sort(rows.begin(), rows.end(), row_less);
  std::set_difference(expected.rows.begin(), expected.rows.end(), rows.begin(), rows.end(),
                      std::back_inserter(d.missing), row_less);
  std::set_difference(rows.begin(), rows.end(), expected.rows.begin(), expected.rows.end(),
                      std::back_inserter(d.extra), row_less);
  d.differs = !d.missing.empty() || !d.extra.empty();
  return d;
}

}  // namespace relsql::grade
