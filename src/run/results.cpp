#include "run/results.h"

#include <algorithm>
#include <string>
#include <vector>

#include "output/json.h"
#include "parser/statement_json.h"
#include "report/diagnostics.h"
#include "text/lexical.h"

namespace relsql {

namespace {

// The formats' names, in the order of result_format.
constexpr std::string_view format_names[] = {"table", "csv", "json"};

}  // namespace

std::optional<result_format> find_format(std::string_view name) {
  for (std::size_t i = 0; i < std::size(format_names); ++i)
    if (format_names[i] == name) return static_cast<result_format>(i);
  return std::nullopt;
}

std::string result_format_names(std::string_view between, std::string_view before_last) {
  std::string names;
  for (std::size_t i = 0; i < std::size(format_names); ++i)
    names.append(i == 0 ? "" : i + 1 == std::size(format_names) ? before_last : between).append(format_names[i]);
  return names;
}

namespace {

std::string_view trimmed(std::string_view s) {
  constexpr std::string_view white = " \t\r\n";
  std::size_t first = s.find_first_not_of(white);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(white) - first + 1);
}

// The number of characters of valid UTF-8 text.
std::size_t width_of(std::string_view s) { return lexical::characters_in(s); }

// An aligned table per result: a header, a rule, the rows (numbers to the
// right) and "(N rows)". The widths are those of the first rows, which are
// held until there are enough of them; later rows that are wider stick out.
class Table final : public Results {
 public:
  explicit Table(Output& out) : out_(out) {}
  // A NULL is an empty cell at first, as in psql and sqlite3.
  void null_text(std::string_view text) override { null_text_ = shown(text); }

  void statement(const statement_value& s) override {
    separate();
    write_comments(s.comments);
    out_.write(std::string(s.at.file) + ":" + std::to_string(s.at.line) + ": ");
    out_.write(shown(s.ra, "\t\n"));
    out_.put('\n');
    if (s.sql.empty()) return;
    std::string sql = shown(s.sql, "\n");  // laid out as the script shows it
    for (std::size_t start = 0; start < sql.size();) {
      std::size_t stop = std::min(sql.find('\n', start), sql.size());
      out_.write("  ");
      out_.write(std::string_view(sql).substr(start, stop - start));
      start = stop + 1;
      out_.write(start < sql.size() ? "\n" : ";\n");
    }
    out_.flush();  // seen while the query runs
  }

  void columns(std::span<const std::string> names) override {
    header_.clear();
    widths_.clear();
    for (const std::string& name : names) {
      header_.push_back({shown(name), false});
      widths_.push_back(width_of(header_.back().text));
    }
    held_.clear();
    held_bytes_ = 0;
    rows_ = 0;
    open_ = true;
    widths_fixed_ = false;
  }

  void row(std::span<const cell> cells) override {
    std::vector<field> r;
    for (const cell& c : cells) {
      r.push_back({c.kind == cell::null ? null_text_ : shown(c.text),
                   c.kind == cell::integer || c.kind == cell::real});
      held_bytes_ += r.back().text.size();
    }
    ++rows_;
    if (widths_fixed_) return write_row(r);
    held_.push_back(std::move(r));
    if (held_.size() >= held_rows || held_bytes_ >= held_bytes) write_held();
  }

  void end(std::string_view error) override {
    if (open_) {
      write_held();
      if (error.empty()) {
        out_.put('(');
        out_.write(std::to_string(rows_));
        out_.write(rows_ == 1 ? " row)\n" : " rows)\n");
      }
      open_ = false;
    }
    out_.flush();
  }

  void trailing(std::string_view text) override {
    if (trimmed(text).empty()) return;
    separate();
    write_comments(text);
    out_.flush();
  }

 private:
  std::string null_text_;
  struct field {
    std::string text;
    bool number;
  };
  static constexpr std::size_t held_rows = 1000, held_bytes = 1 << 20;

  // An empty line between statements; the diagnostics of one come after
  // it, before the line.
  void separate() {
    if (started_) out_.put('\n');
    started_ = true;
  }

  void write_comments(std::string_view text) {
    if (std::string_view c = trimmed(text); !c.empty()) {
      out_.write(shown(c, "\t\n"));
      out_.put('\n');
    }
  }

  // Fixes the widths from the rows held, and writes the header and them.
  void write_held() {
    if (widths_fixed_) return;
    for (const std::vector<field>& r : held_)
      for (std::size_t k = 0; k < r.size(); ++k) widths_[k] = std::max(widths_[k], width_of(r[k].text));
    widths_fixed_ = true;
    write_row(header_);
    std::string rule;
    for (std::size_t k = 0; k < widths_.size(); ++k) rule += (k ? "-+-" : "") + std::string(widths_[k], '-');
    out_.write(rule + "\n");
    for (const std::vector<field>& r : held_) write_row(r);
    held_.clear();
  }

  void write_row(const std::vector<field>& r) {
    std::string line;
    for (std::size_t k = 0; k < r.size(); ++k) {
      std::size_t pad = widths_[k] - std::min(widths_[k], width_of(r[k].text));
      if (k) line += " | ";
      if (r[k].number) line.append(pad, ' ');
      line += r[k].text;
      if (!r[k].number && k + 1 < r.size()) line.append(pad, ' ');
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();  // an empty last field
    line += '\n';
    out_.write(line);
  }

  Output& out_;
  std::vector<field> header_;
  std::vector<std::size_t> widths_;
  std::vector<std::vector<field>> held_;
  std::size_t held_bytes_ = 0;
  long rows_ = 0;
  bool open_ = false, widths_fixed_ = false, started_ = false;
};

// RFC 4180: a header row and the rows, CRLF line ends, a field quoted when
// it holds a comma, a quote or a line end; one empty line between results.
// NULL is an empty field.
class Csv final : public Results {
 public:
  explicit Csv(Output& out) : out_(out) {}

  void statement(const statement_value&) override {}
  void columns(std::span<const std::string> names) override {
    if (results_++ > 0) out_.write("\r\n");
    std::vector<cell> header;
    for (const std::string& name : names) header.push_back({cell::string, name});
    row(header);
  }
  void row(std::span<const cell> cells) override {
    for (std::size_t k = 0; k < cells.size(); ++k) {
      if (k) out_.put(',');
      write_field(cells[k].text);
    }
    out_.write("\r\n");
  }
  void end(std::string_view) override { out_.flush(); }

 private:
  void write_field(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return out_.write(text);
    out_.put('"');
    for (char c : text) {
      if (c == '"') out_.put('"');
      out_.put(c);
    }
    out_.put('"');
  }

  Output& out_;
  int results_ = 0;
};

// JSON Lines: an object per statement, its rows written as they come.
class Json final : public Results {
 public:
  explicit Json(Output& out) : out_(out) {}

  void statement(const statement_value& s) override {
    out_.write("{\"file\": ");
    write_string(s.at.file);
    out_.write(", \"line\": " + std::to_string(s.at.line) + ", \"ra\": ");
    write_string(s.ra);
    if (!s.sql.empty()) {
      out_.write(", \"sql\": ");
      write_string(s.sql);
    }
    std::string j;
    append_fields_and_tree(j, s);
    out_.write(j);
  }
  void columns(std::span<const std::string> names) override {
    out_.write(", \"columns\": [");
    for (std::size_t k = 0; k < names.size(); ++k) {
      if (k) out_.write(", ");
      write_string(names[k]);
    }
    out_.write("], \"rows\": [");
    rows_ = 0;
    open_ = true;
  }
  void row(std::span<const cell> cells) override {
    out_.write(rows_++ ? ", [" : "[");
    for (std::size_t k = 0; k < cells.size(); ++k) {
      if (k) out_.write(", ");
      write_value(cells[k]);
    }
    out_.put(']');
  }
  void end(std::string_view error) override {
    if (open_) out_.put(']');
    open_ = false;
    if (!error.empty()) {
      out_.write(", \"error\": ");
      write_string(error);
    }
    out_.write("}\n");
    out_.flush();
  }

 private:
  void write_value(const cell& c) {
    bool number = c.kind == cell::integer ||
                  (c.kind == cell::real && !c.text.empty() &&
                   c.text.find_first_not_of("0123456789.eE+-") == std::string_view::npos);
    if (c.kind == cell::null)
      out_.write("null");
    else if (number)
      out_.write(c.text);
    else
      write_string(c.text);  // text, and the infinities SQLite writes as Inf
  }

  void write_string(std::string_view s) {
    std::string text;
    append_json_string(text, s);
    out_.write(text);
  }

  Output& out_;
  long rows_ = 0;
  bool open_ = false;
};

}  // namespace

std::unique_ptr<Results> Results::make(result_format format, Output& out) {
  switch (format) {
    case result_format::csv: return std::make_unique<Csv>(out);
    case result_format::json: return std::make_unique<Json>(out);
    case result_format::table: break;
  }
  return std::make_unique<Table>(out);
}

}  // namespace relsql
