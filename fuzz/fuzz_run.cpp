// libFuzzer target: runs an arbitrary byte buffer as relsql --run runs its
// standard input, on a small fixed database, and checks what must hold for
// every input. The first byte picks the format (table, CSV or JSON Lines).
//
// The database (db_script, written once next to the binary) holds a few rows
// in the tables the seeds name, and a table W whose column names and values
// carry what a database file may bring: control bytes, quotes and commas,
// bytes that are no UTF-8 (stray, overlong, surrogate, above U+10FFFF), a
// blob, NULL, extreme numbers and infinities.
//
// For every input, run twice (with diagnostics and quiet), each time on the
// database freshly made:
//   - the status is 0 or 1, and 1 exactly when an error was reported;
//   - quiet, nothing goes to the diagnostics stream, and the results and the
//     status are the same;
//   - every diagnostic is <stdin>:LINE:COLUMN: KIND: MESSAGE at a place in
//     the input, and the summary "relsql: N errors, M warnings" comes last,
//     with the counts of the lines, when there were any; no raw control
//     byte, and only well-formed UTF-8;
//   - table: no raw control byte but the line feed and the tabs of the input
//     text (a statement and its comments), which a cell never adds; only
//     well-formed UTF-8;
//   - CSV: records of fields, each unquoted or quoted (only when it holds a
//     comma, a quote or a line end) and every one ending in CR LF; the records
//     of one result have as many fields as its header;
//   - JSON: every line is one valid JSON object {"file", "line", "ra",
//     ["sql"], "fields", "tree", ["columns", "rows"], ["error"]} in that
//     order, a tree only for a statement with SQL, every row as long as the
//     columns, the statements' texts in input order, and each error the
//     diagnostics the statement wrote.
//
// Inputs with more than max_products product operators are left out: the
// tables are tiny, but a product multiplies their rows, and SQLite takes up
// to 64 tables in one join, so a short input could ask for rows by the
// billion (capping the length alone does not help: "S TIMES " is 8 bytes).
// With 4 rows at most and 5 products, an answer has at most 4^6 rows, which
// takes about a second under the sanitizers: far below fuzz/run's -timeout,
// so a timeout is a finding.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "invariant.h"
#include "output/output.h"
#include "parser/engine.h"
#include "run/database.h"
#include "run/run.h"
#include "scanner/input.h"

namespace {

constexpr std::string_view db_script = R"sql(
CREATE TABLE S ("S#", SNAME, STATUS INT, CITY);
INSERT INTO S VALUES ('S1', 'Smith', 20, 'London'), ('S2', 'Jones', 10, 'Paris'), ('S3', 'Blake', 30, 'Paris');
CREATE TABLE P ("P#", PNAME, COLOR, WEIGHT, CITY);
INSERT INTO P VALUES ('P1', 'Nut', 'Red', 12.0, 'London'), ('P2', 'Bolt', 'Green', 17.5, 'Paris'),
  ('P3', 'Screw', 'Blue', -0.0, 'Oslo');
CREATE TABLE SP ("S#", "P#", QTY);
INSERT INTO SP VALUES ('S1', 'P1', 300), ('S1', 'P2', 200), ('S1', 'P3', 400), ('S2', 'P1', 300);
CREATE TABLE R (A, B, C);
INSERT INTO R VALUES (1, 'x', NULL), (2, 'y', 1.5), (1, 'y', 'x');
CREATE TABLE T (B, C);
INSERT INTO T VALUES ('x', NULL), ('y', 1.5);
CREATE TABLE W ("e)sql" "\x1b[31m" R"sql(", "t)sql" "\t\n\r" R"sql(", "q"",c", "", ")sql" "\xff\xc3\xa9\xed\xa0\x80" R"sql(", U);
INSERT INTO W VALUES
  (char(27) || '[2J', char(9) || 'tab' || char(10) || 'lf', char(13) || char(10), '"q", c', '\', CAST(X'006e756c' AS TEXT)),
  (CAST(X'ff' AS TEXT), CAST(X'eda080' AS TEXT), CAST(X'c0af' AS TEXT), CAST(X'f4908080' AS TEXT), CAST(X'e282' AS TEXT), X'1b00'),
  (NULL, 9223372036854775807, -9223372036854775808, 1e-7, -9e999, 'Inf'),
  (9e999, 'é√😀', char(127) || char(155), '', ' ', '12');
)sql";
constexpr std::size_t max_products = 5;

std::string db_path;

struct run_result {
  int status;
  std::string out, diagnostics;
};

run_result run(std::string_view bytes, relsql::result_format format, bool quiet) {
  run_result r;
  std::string error;
  std::unique_ptr<relsql::Database> db = relsql::Database::open(db_path, error);
  check(db != nullptr, "the database does not open", error);
  relsql::translator statements = relsql::translator::of_text(std::string(bytes), {.dialect = "sqlite"});
  {
    relsql::Output out(r.out), diagnostics(r.diagnostics);
    r.status = relsql::run(statements, out, diagnostics, *db, {.format = format, .quiet = quiet});
  }
  return r;
}

// The length of the well-formed UTF-8 sequence at the start of s (no
// overlong form, no surrogate, nothing above U+10FFFF), or 0.
std::size_t utf8_length(std::string_view s) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned lead = byte(0);
  std::size_t n = lead < 0x80 ? 1 : lead >= 0xc2 && lead <= 0xdf ? 2 : lead >= 0xe0 && lead <= 0xef ? 3
                : lead >= 0xf0 && lead <= 0xf4                      ? 4 : 0;
  if (n == 0 || s.size() < n) return 0;
  unsigned low = lead == 0xe0 ? 0xa0 : lead == 0xf0 ? 0x90 : 0x80, high = lead == 0xed ? 0x9f : lead == 0xf4 ? 0x8f : 0xbf;
  if (n > 1 && (byte(1) < low || byte(1) > high)) return 0;
  for (std::size_t k = 2; k < n; ++k)
    if ((byte(k) & 0xc0) != 0x80) return 0;
  return n;
}

// Text for a terminal: no control byte but those of `raw`, no DEL, and
// well-formed UTF-8.
void check_terminal_text(std::string_view text, std::string_view raw, const char* where) {
  for (std::size_t k = 0; k < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[k]);
    bool control = (c < 0x20 && raw.find(static_cast<char>(c)) == std::string_view::npos) || c == 0x7f;
    std::size_t n = utf8_length(text.substr(k));
    check(!control && n > 0, where, text.substr(k >= 40 ? k - 40 : 0));
    k += n;
  }
}

std::size_t count(std::string_view s, char c) { return static_cast<std::size_t>(std::count(s.begin(), s.end(), c)); }

// Each line a diagnostic at a place in the input, or the summary as the
// last line; the number of error lines.
std::size_t check_diagnostics(std::string_view err, std::string_view input) {
  check_terminal_text(err, "\n", "a raw control byte or bad UTF-8 in a diagnostic");
  std::vector<std::size_t> lengths = line_lengths(input);
  std::size_t errors = 0, warnings = 0;
  bool summary = false;
  for (std::size_t start = 0; start < err.size();) {
    std::size_t end = err.find('\n', start);
    check(end != std::string_view::npos, "a diagnostic without its line feed", err.substr(start));
    std::string line(err.substr(start, end - start));
    start = end + 1;
    check(!summary, "a line after the summary", line);
    if (std::optional<diagnostic_line> d = read_diagnostic(line, lengths)) {
      check(d->message < line.size(), "a diagnostic without its message", line);
      errors += d->kind == "error";
      warnings += d->kind == "warning";
    } else {
      auto counted = [](std::size_t n, std::string what) { return std::to_string(n) + " " + what + (n == 1 ? "" : "s"); };
      check(line == "relsql: " + counted(errors, "error") + ", " + counted(warnings, "warning"),
            "a line that is neither a diagnostic nor the summary with the counts", line);
      summary = true;
    }
  }
  check(summary == (errors + warnings > 0), "summary missing or without diagnostics", err);
  return errors;
}

void check_table(std::string_view out, std::string_view input) {
  check_terminal_text(out, "\n\t", "a raw control byte or bad UTF-8 in the table");
  check(count(out, '\t') <= count(input, '\t'), "a tab in the table that the input has not", out);
}

void check_csv(std::string_view out) {
  std::size_t header_fields = 0;  // 0 before a header
  for (std::size_t pos = 0; pos < out.size();) {
    if (out.substr(pos, 2) == "\r\n") {  // between results, or a row of one empty field
      pos += 2;
      header_fields = 0;
      continue;
    }
    std::size_t fields = 0, start = pos;
    for (;; ++pos) {
      ++fields;
      if (pos < out.size() && out[pos] == '"') {
        std::size_t open = pos++;
        while (pos < out.size() && (out[pos] != '"' || out.substr(pos, 2) == "\"\"")) pos += out[pos] == '"' ? 2 : 1;
        check(pos < out.size(), "an unterminated quoted field", out.substr(open));
        std::string_view text = out.substr(open + 1, pos - open - 1);
        check(text.find_first_of(",\"\r\n") != std::string_view::npos, "a field quoted that need not be", text);
        ++pos;
      } else {
        while (pos < out.size() && std::string_view(",\"\r\n").find(out[pos]) == std::string_view::npos) ++pos;
      }
      if (pos >= out.size() || out[pos] != ',') break;
    }
    check(out.substr(pos, 2) == "\r\n", "a record that does not end in CR LF", out.substr(start));
    pos += 2;
    if (header_fields == 0) header_fields = fields;
    check(fields == header_fields, "a record with a number of fields other than its header's", out.substr(start));
  }
}

// A JSON value as far as the checks go: its kind ('{', '[', '"', '0' for a
// number, 'n' for null), a string's decoded text or a number's text, an
// object's keys and the members or elements.
struct json {
  char kind = 0;
  std::string text;
  std::vector<std::string> keys;
  std::vector<json> items;
};

class json_reader {
 public:
  explicit json_reader(std::string_view s) : s_(s) {}
  bool read(json& v) { return value(v, 0) && pos_ == s_.size(); }

 private:
  // An operator tree nests an object and an array per level of the
  // statement, which the parser's stack bounds.
  static constexpr int deepest = 2 * static_cast<int>(relsql::Parser::max_depth) + 4;
  bool value(json& v, int depth) {
    if (pos_ >= s_.size() || depth > deepest) return false;
    v.kind = s_[pos_];
    if (s_.substr(pos_, 4) == "null") return pos_ += 4, true;
    if (v.kind == '"') return string(v.text);
    if (v.kind == '-' || (v.kind >= '0' && v.kind <= '9')) {
      std::size_t start = pos_;
      v.kind = '0';
      return number() && (v.text = s_.substr(start, pos_ - start), true);
    }
    if (v.kind != '{' && v.kind != '[') return false;
    char close = v.kind == '{' ? '}' : ']';
    if (++pos_ < s_.size() && s_[pos_] == close) return ++pos_, true;
    for (;;) {
      if (v.kind == '{' && !(string(v.keys.emplace_back()) && eat(": "))) return false;
      if (!value(v.items.emplace_back(), depth + 1)) return false;
      if (pos_ < s_.size() && s_[pos_] == close) return ++pos_, true;
      if (!eat(", ")) return false;
    }
  }
  bool eat(std::string_view what) { return s_.substr(pos_, what.size()) == what && (pos_ += what.size(), true); }
  std::size_t digits() {
    std::size_t n = 0;
    while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_, ++n;
    return n;
  }
  bool number() {
    eat("-");
    if (!eat("0") && digits() == 0) return false;
    if (eat(".") && digits() == 0) return false;
    if (eat("e") || eat("E")) return (eat("+") || eat("-") || true) && digits() > 0;
    return true;
  }
  bool string(std::string& text) {
    if (!eat("\"")) return false;
    while (pos_ < s_.size() && s_[pos_] != '"') {
      unsigned char c = static_cast<unsigned char>(s_[pos_]);
      if (c < 0x20) return false;
      if (c != '\\') {
        std::size_t n = utf8_length(s_.substr(pos_));
        if (n == 0) return false;
        text += s_.substr(pos_, n);
        pos_ += n;
        continue;
      }
      static constexpr std::string_view escapes = "\"\\/bfnrt", meant = "\"\\/\b\f\n\r\t";
      if (++pos_ >= s_.size()) return false;
      if (std::size_t e = escapes.find(s_[pos_]); e != std::string_view::npos) {
        text += meant[e];
        ++pos_;
      } else if (unsigned u = 0; s_[pos_] == 'u' && pos_ + 5 <= s_.size() &&
                                 std::sscanf(std::string(s_.substr(pos_ + 1, 4)).c_str(), "%4x", &u) == 1 && u < 0x80) {
        text += static_cast<char>(u);  // only control characters are written as \u
        pos_ += 5;
      } else {
        return false;
      }
    }
    return eat("\"");
  }

  std::string_view s_;
  std::size_t pos_ = 0;
};

// The number of statements that report an error.
std::size_t check_json(std::string_view out, std::string_view input, std::string_view diagnostics) {
  std::size_t errors = 0, text_at = 0, diagnostic_at = 0;
  for (std::size_t start = 0; start < out.size();) {
    std::size_t end = out.find('\n', start);
    check(end != std::string_view::npos, "a JSON line without its line feed", out.substr(start));
    std::string_view line = out.substr(start, end - start);
    start = end + 1;
    json v;
    check(json_reader(line).read(v) && v.kind == '{', "a line that is no JSON object", line);
    auto member = [&](std::string_view key) -> const json* {
      for (std::size_t k = 0; k < v.keys.size(); ++k)
        if (v.keys[k] == key) return &v.items[k];
      return nullptr;
    };
    const json *sql = member("sql"), *columns = member("columns"), *rows = member("rows"), *error = member("error");
    const json *fields = member("fields"), *tree = member("tree");
    std::vector<std::string> keys = {"file", "line", "ra"};
    if (sql) keys.push_back("sql");
    keys.insert(keys.end(), {"fields", "tree"});
    if (columns) keys.insert(keys.end(), {"columns", "rows"});
    if (error) keys.push_back("error");
    check(v.keys == keys, "members not file, line, ra, [sql], fields, tree, [columns, rows], [error]", line);
    check(fields->kind == '[' && (tree->kind == '{' || tree->kind == 'n'), "fields is no array or tree no object", line);
    check(sql || tree->kind == 'n', "a tree for a statement relsql reported", line);
    check(v.items[0].kind == '"' && v.items[0].text == "<stdin>", "file is not <stdin>", line);
    const std::string& number = v.items[1].text;
    check(v.items[1].kind == '0' && number[0] != '0' && number.find_first_not_of("0123456789") == std::string::npos,
          "line is no line number", line);
    check(v.items[2].kind == '"' && (!sql || sql->kind == '"'), "ra or sql is no string", line);
    check(sql ? columns || error : error && !columns, "a statement without its result or its error", line);
    if (columns) {
      check(columns->kind == '[' && rows->kind == '[', "columns or rows is no array", line);
      for (const json& c : columns->items) check(c.kind == '"', "a column name that is no string", line);
      for (const json& r : rows->items) {
        check(r.kind == '[' && r.items.size() == columns->items.size(), "a row not as long as the columns", line);
        for (const json& c : r.items) check(c.kind == '"' || c.kind == '0' || c.kind == 'n', "a value that is no value", line);
      }
    }
    if (error) {
      check(error->kind == '"' && !error->text.empty(), "error is no message", line);
      std::size_t at = diagnostics.find(error->text + "\n", diagnostic_at);
      check(at != std::string_view::npos, "an error that is not what the statement wrote to the diagnostics", line);
      diagnostic_at = at + error->text.size();
      ++errors;
    }
    // The statement's text: bytes that are no UTF-8 are replaced.
    if (const std::string& ra = v.items[2].text; ra.find("\xef\xbf\xbd") == std::string::npos) {
      std::size_t at = input.find(ra, text_at);
      check(at != std::string_view::npos, "a statement's text that does not follow the one before in the input", line);
      text_at = at + ra.size();
    }
  }
  return errors;
}

std::size_t products(std::string_view input) {
  std::string lower(input);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::size_t n = 0;
  for (std::string_view op : {"times", "join", "divideby"})
    for (std::size_t at = lower.find(op); at != std::string::npos; at = lower.find(op, at + 1)) ++n;
  return n;
}

}  // namespace

// Writes the database script next to the binary (through a file of its own,
// renamed, so that runs side by side do not meet).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  db_path = n > 0 ? std::string(exe, static_cast<std::size_t>(n)) + ".sql" : "/tmp/relsql-fuzz-run.sql";
  std::string written = db_path + "." + std::to_string(getpid());
  std::ofstream file(written, std::ios::binary);
  file << db_script;
  file.close();
  if (!file || std::rename(written.c_str(), db_path.c_str()) != 0) fail("cannot write the database script", db_path);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  if (products(input) > max_products) return -1;  // not kept in the corpus
  auto format = static_cast<relsql::result_format>(size == 0 ? 0 : data[0] % 3);
  run_result loud = run(input, format, false), quiet = run(input, format, true);
  check(loud.status == 0 || loud.status == 1, "status neither 0 nor 1", loud.diagnostics);
  check(quiet.diagnostics.empty(), "diagnostics written when quiet", quiet.diagnostics);
  check(quiet.status == loud.status && quiet.out == loud.out, "quiet changes the results or the status");
  std::size_t errors = check_diagnostics(loud.diagnostics, input);
  check((loud.status == 1) == (errors > 0), "status 1 without an error, or an error with status 0", loud.diagnostics);
  switch (format) {
    case relsql::result_format::table: check_table(loud.out, input); break;
    case relsql::result_format::csv: check_csv(loud.out); break;
    case relsql::result_format::json: {
      std::size_t failed = check_json(loud.out, input, loud.diagnostics);
      check((failed > 0) == (loud.status == 1), "status 1 without a statement's error, or one with status 0", loud.out);
      break;
    }
  }
  return 0;
}
