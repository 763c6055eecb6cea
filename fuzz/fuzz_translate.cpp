// libFuzzer target: translates an arbitrary byte buffer exactly as relsql
// translates its standard input, and checks what must hold for every input.
//
// Comments in the input are copied verbatim, so they can put anything into
// the script. When the buffer holds a comment, the target therefore also
// translates it with every comment replaced by one blank: the buffer itself is
// X and the one without comments X' (X' is X when X has none); the scanner
// treats both alike, since a comment separates tokens just as a blank does.
// The script of X must be the script of X' with the comment copies inserted,
// in input order, between the items of that script (see strip_comments for
// the ";" in comments and the copies that may be left out). The script of X' is then
// checked item by item:
//   - it starts with the header of its dialect ("\n set echo on\n" or none);
//   - an error report is "/* MESSAGE ->TOKEN<- */\n" with one of the known
//     messages and a TOKEN that a single token can have; in the plain-SQL
//     dialects TOKEN may be an escaped byte, a whole UTF-8 character, or a
//     C1 control escaped byte by byte, and " skipped: REST" may stand
//     before the " */": the statement's rest,
//     which is not translated, so that each statement gives one item, and
//     the script is valid UTF-8;
//   - a statement is "\n", its SQL, ";\n\n"; the SQL is made of identifiers
//     and template text only (no ';', no '/', no control or 8-bit bytes, so
//     no comment delimiter), never longer than the text cap (twice the
//     cap where derived tables are named in a WITH clause, which then holds
//     them all), and wrapped greedily into lines below 80 columns;
//   - the notice brackets_of_field_list writes for a field list alone in brackets;
//   - in the plain-SQL dialects, the comment a statement that is no query
//     becomes (a division of too few dividend fields, a lone field list,
//     queries nested deeper than the dialect's limit); and their statements
//     hold no unquoted "#";
//   - nothing else.
// The dialect is picked by the first byte of the input.
// Every input is also read in the textbook notation, with and without the
// tables (check_textbook): each statement's tree has its root last and
// every node after its children, its conditions are whole prefix terms, a
// grouping has no more keys than items, a failed statement has no tree,
// and each statement's JSON is valid UTF-8.
// Statements are independent: after a statement has been read up to its ";",
// what it left behind (the stack entries it used, the scanner's state) does
// not show in the script of the statements after it. So X' translated after
// one of a few fixed prefixes gives the prefix's script (less its final
// report at the end of input) followed by X''s script (less its header).
// Counts are bounded by the input: every parse but the last consumes input,
// and each parse prints at most one statement and one report, so the output
// grows linearly with the input apart from the statements, which are capped.
// The status is 0 and nothing goes to the diagnostics stream, since a memory
// input can neither fail to read nor fail to write.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "invariant.h"
#include "output/output.h"
#include "output/wrap.h"
#include "parser/engine.h"
#include "parser/statement_json.h"
#include "relsql/relsql.h"
#include "parser/translate.h"
#include "report/diagnostics.h"
#include "report/messages.h"
#include "report/report.h"
#include "scanner/input.h"
#include "sqlgen/dialect.h"
#include "sqlgen/writer.h"
#include "text/utf8.h"

namespace {

namespace message = relsql::message;

// An error report as the script holds it.
std::string report(std::string_view what, std::string_view token = {}) {
  return "/* " + std::string(what) + " ->" + std::string(token) + "<- */\n";
}

// The dialect of the input being checked.
const relsql::sql_dialect* dialect = &relsql::default_dialect();
const std::string comment_eof_report = report(message::eof_in_comment);
const std::string end_report = report(message::syntax_error);  // the last parse, at the end of input
constexpr std::size_t text_cap = relsql::Parser::max_text;
constexpr std::size_t width = 80;

struct run_result {
  int status;
  std::string sql, diagnostics;
};

// The suppliers' tables, with a name of each kind of character the
// language allows, and names declared in quotes, for the runs with a
// schema.
const relsql::schema tables = [] {
  using type = relsql::schema::type;
  relsql::schema s;
  s.tables = {{"Emp", {{"Name", type::text, "", true}, {"S#", type::text, "", true}, {"Sal", type::number}}, true},
              {"P", {{"P#", type::text}, {"PNAME", type::text}, {"COLOR", type::text}, {"WEIGHT", type::number},
                     {"CITY", type::text}}},
              {"S", {{"S#", type::text}, {"SNAME", type::text}, {"STATUS", type::number}, {"CITY", type::text}}},
              {"SP", {{"S#", type::text}, {"P#", type::text}, {"QTY", type::number}}},
              {"X.Y", {{"1", type::other}, {"A.B", type::number}}}};
  return s;
}();

run_result run(std::string_view bytes, bool quiet = true, const relsql::schema* schema = nullptr) {
  run_result r;
  relsql::Input in(bytes);
  {
    relsql::Output sql(r.sql), diagnostics(r.diagnostics);
    r.status = relsql::translate(in, sql, diagnostics, {.dialect = dialect, .quiet = quiet, .tables = schema});
  }  // the outputs flush into the strings when they go
  return r;
}

// The input with its comments taken out, and the copy the scanner writes for
// each one. Outside a comment "/*" always opens one, since no token has a
// '/' or '*' inside it; comments do not nest. In the plain dialects "--"
// opens a comment to the end of its line, as in SQL.
//
// A ";" inside a comment ends a refill of the input as any ";" does, so it
// can make the end of the input be met one parse later than without the
// comment. The comparison is therefore made for the input with the ";" of
// its comments turned into blanks (with_comments), which the comment copies
// are taken from.
//
// When the last statement has no ";" and its parse is abandoned, the run
// stops there, and the comments after that place are never read: copies of
// the comments after the last ";" may be left out, from the end.
struct stripped_input {
  std::string with_comments, text;
  std::vector<std::string> copies;
  std::size_t after_last_semicolon = 0;  // how many comments start after the last ";"
};

stripped_input strip_comments(std::string_view in) {
  stripped_input s;
  s.with_comments = in;
  for (std::size_t i = 0; i < in.size();) {
    if (in[i] == '/' && i + 1 < in.size() && in[i + 1] == '*') {
      std::size_t close = std::min(in.find("*/", i + 2), in.size());
      std::replace(s.with_comments.begin() + static_cast<std::ptrdiff_t>(i),
                   s.with_comments.begin() + static_cast<std::ptrdiff_t>(close), ';', ' ');
      std::string_view comment = std::string_view(s.with_comments).substr(i, close + 2 - i);
      s.copies.push_back(close == in.size() ? std::string(comment) + comment_eof_report + "*/\n"
                                            : std::string(comment) + "\n");
      s.text.push_back(' ');
      ++s.after_last_semicolon;
      i = close + 2;
    } else if (dialect->plain_sql && in[i] == '-' && i + 1 < in.size() && in[i + 1] == '-') {
      // A comment of SQL, to the end of its line, which it takes; its copy
      // has a blank after "--" and its own line feed.
      std::size_t end = std::min(in.find('\n', i + 2), in.size());
      std::replace(s.with_comments.begin() + static_cast<std::ptrdiff_t>(i),
                   s.with_comments.begin() + static_cast<std::ptrdiff_t>(end), ';', ' ');
      std::string_view rest = std::string_view(s.with_comments).substr(i + 2, end - i - 2);
      bool blank = rest.empty() || rest[0] == ' ' || rest[0] == '\t' || rest[0] == '\r';
      s.copies.push_back("--" + std::string(blank ? "" : " ") + std::string(rest) + "\n");
      s.text.push_back(' ');
      ++s.after_last_semicolon;
      i = std::min(end + 1, in.size());
    } else {
      if (in[i] == ';') s.after_last_semicolon = 0;
      s.text.push_back(in[i++]);
    }
  }
  return s;
}

bool is_white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool is_ident_start(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.';
}
bool is_ident_char(unsigned char c) { return is_ident_start(c) || c == '#'; }

// Characters that generated SQL may hold: identifier characters and the
// characters of the templates, plus the line feeds of wrapping; in the
// plain-SQL dialects the quotes of names and the "_" of aliases.
bool is_sql_char(unsigned char c) {
  if (dialect->plain_sql && (c == '_' || c == dialect->open_quote || c == dialect->close_quote)) return true;
  return is_ident_char(c) || std::string_view(" \n(),*=<>'!:").find(c) != std::string_view::npos;
}

// In a plain-SQL dialect every "#" of a statement stands in a quoted name or
// a quoted value.
bool hash_only_quoted(std::string_view sql) {
  char closing = 0;
  for (char c : sql) {
    if (closing != 0) {
      if (c == closing) closing = 0;
    } else if (c == dialect->open_quote || c == '\'') {
      closing = c == '\'' ? '\'' : dialect->close_quote;
    } else if (c == '#') {
      return false;
    }
  }
  return true;
}

// Every line of standard error is a diagnostic at a place inside the input,
// <stdin>:LINE:COLUMN: KIND: MESSAGE, or the summary, or after an error or
// a warning its source line and the mark under it (blanks and tabs, then ^
// and ~); no raw control byte but a tab.
void check_diagnostics(std::string_view err, std::string_view input) {
  std::vector<std::size_t> lengths = line_lengths(input);
  for (unsigned char c : err)
    check(c == '\n' || c == '\t' || (c >= 0x20 && c != 0x7f), "a raw control byte in a diagnostic", err);
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < err.size();) {
    std::size_t end = err.find('\n', start);
    check(end != std::string_view::npos, "a diagnostic without its line feed", err.substr(start));
    lines.emplace_back(err.substr(start, end - start));
    start = end + 1;
  }
  auto is_mark = [](const std::string& line) {
    std::size_t caret = line.find_first_not_of(" \t");
    return caret != std::string::npos && line[caret] == '^' && line.find_first_not_of('~', caret + 1) == std::string::npos;
  };
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::string& line = lines[k];
    if (read_diagnostic(line, lengths)) {
      bool marked = line.find(": note: ") == std::string::npos;
      if (marked && k + 2 < lines.size() && !read_diagnostic(lines[k + 1], lengths) && is_mark(lines[k + 2])) k += 2;
      continue;
    }
    check(line.starts_with("relsql: ") && line.find(" error") != std::string::npos, "a line that is no diagnostic", line);
  }
}

// The comment a statement that is no query becomes in a plain-SQL dialect,
// at the start of rest: its length, or 0. A failed division's has n <= m;
// queries nested too deep are deeper than the dialect's limit.
std::size_t failure_comment(std::string_view rest) {
  if (!dialect->plain_sql || !rest.starts_with("/* ")) return 0;
  std::size_t end = rest.find(" */\n");
  if (end == std::string_view::npos) return 0;
  std::string body(rest.substr(3, end - 3));
  int n = 0, m = 0;
  bool failed_division = std::sscanf(body.c_str(), "ERROR: %d !> %d", &n, &m) == 2 &&
                         body == message::too_few_dividend_fields(n, m) && n <= m;
  std::size_t depth = 0;
  bool too_deep = dialect->nested_queries != 0 &&
                  std::sscanf(body.c_str(), "ERROR: the SQL would nest queries %zu", &depth) == 1 &&
                  body == message::queries_nested_too_deep(depth, dialect->nested_queries) &&
                  depth > dialect->nested_queries;
  bool known = body == message::lone_field_list || body == message::divisor_without_fields ||
               body == message::no_quotient_field || body == message::two_aliases || body == relsql::too_long_message();
  return failed_division || too_deep || known ? end + 4 : 0;
}

// A token's text as an error report shows it: empty (end marker), one
// identifier or keyword, a two-character operator, or one character that is
// not white space (the scanner skips those).
bool is_token_text(std::string_view t) {
  if (t.empty()) return true;
  if (t == "):" || t == "<>" || t == "<=" || t == ">=") return true;
  if (is_ident_start(static_cast<unsigned char>(t[0]))) {
    for (unsigned char c : t)
      if (!is_ident_char(c)) return false;
    return true;
  }
  return t.size() == 1 && t[0] != ' ' && t[0] != '\t' && t[0] != '\r' && t[0] != '\n' && t[0] != '\0';
}

// A failing character as a plain-SQL report shows it: a whole UTF-8
// character of several bytes, or one byte or one character (a C1 control)
// escaped byte by byte (\xff, \xc2\x80).
bool is_shown_character(std::string_view t) {
  std::string bytes;
  for (std::size_t k = 0; k < t.size(); k += 4) {
    if (t.substr(k, 2) != "\\x" || t.size() - k < 4) return t.size() >= 2 && relsql::utf8_sequence(t) == t.size();
    bytes += static_cast<char>(std::stoi(std::string(t.substr(k + 2, 2)), nullptr, 16));
  }
  return bytes.size() == 1 || (!bytes.empty() && relsql::utf8_sequence(bytes) == bytes.size());
}

// Whether s is valid UTF-8.
bool valid_utf8(std::string_view s) {
  for (std::size_t k = 0; k < s.size();) {
    if (static_cast<unsigned char>(s[k]) < 0x80) {
      ++k;
      continue;
    }
    std::size_t n = relsql::utf8_sequence(s.substr(k));
    if (n == 0) return false;
    k += n;
  }
  return true;
}

// The width of the segment at the start of s: white space, then the rest.
std::size_t segment_width(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && is_white(s[i])) ++i;
  while (i < s.size() && !is_white(s[i])) ++i;
  return i;
}

// Greedy wrapping: a line of 80 or more is a single segment; a line that is
// broken ends in a non-blank and could not take the next segment (the blank
// that became the line feed, and what follows up to the next blank).
void check_wrapping(std::string_view sql) {
  std::vector<std::string_view> lines;
  for (std::size_t start = 0;;) {
    std::size_t nl = sql.find('\n', start);
    lines.push_back(sql.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  for (std::size_t k = 0; k < lines.size(); ++k) {
    std::string_view line = lines[k];
    if (line.size() >= width) check(segment_width(line) == line.size(), "long line holds more than one segment", line);
    if (k + 1 < lines.size()) {
      check(!line.empty() && !is_white(line.back()), "line broken after a blank or empty", line);
      check(line.size() + 1 + segment_width(lines[k + 1]) >= width, "line broken before a segment that fits", line);
    }
  }
}

struct item_counts {
  std::size_t statements = 0, reports = 0, messages = 0, failures = 0;
};

// Splits the script of a comment-free input into its items and checks each;
// boundaries receives the offset of every item boundary after the header.
item_counts check_items(std::string_view out, std::vector<std::size_t>& boundaries) {
  item_counts n;
  std::string_view header = dialect->header;
  check(out.substr(0, header.size()) == header, "script does not start with the header", out);
  std::size_t pos = header.size();
  boundaries.push_back(pos);
  while (pos < out.size()) {
    std::string_view rest = out.substr(pos);
    if (std::size_t length = failure_comment(rest)) {
      pos += length;
      ++n.failures;
    } else if (rest.substr(0, 3) == "/* ") {
      std::size_t end = rest.find(" */\n");
      check(end != std::string_view::npos, "unterminated error report", rest);
      std::string_view body = rest.substr(3, end - 3);
      std::size_t arrow = body.find(" ->");
      check(arrow != std::string_view::npos, "error report without its token", rest);
      std::string_view what = body.substr(0, arrow), token = body.substr(arrow + 3);
      std::size_t token_end = token.find("<-");
      check(token_end != std::string_view::npos, "error report without the end of its token", rest);
      std::string_view skipped = token.substr(token_end + 2);
      token = token.substr(0, token_end);
      check(what == message::syntax_error || what == message::stack_overflow || what == message::text_too_long,
            "unknown error message", rest);
      check(is_token_text(token) || (dialect->plain_sql && is_shown_character(token)),
            "error report shows no single token", rest);
      // Only plain SQL skips a failed statement's rest, which its report shows.
      check(skipped.empty() || (dialect->plain_sql && skipped.starts_with(" skipped: ")),
            "error report holds more than its token", rest);
      // A character that no rule uses is never shifted and never
      // decides a reduction, so only a syntax error can show it.
      if (token.size() == 1 && !is_ident_start(static_cast<unsigned char>(token[0])) &&
          std::string_view("()[]=<>',").find(token[0]) == std::string_view::npos)
        check(what == message::syntax_error, "a character no rule uses was not a syntax error", rest);
      check(body.find("*/") == std::string_view::npos, "error report closes early", rest);
      pos += end + 4;
      ++n.reports;
    } else if (rest.substr(0, message::lone_field_list.size()) == message::lone_field_list) {
      pos += message::lone_field_list.size();
      ++n.messages;
    } else if (rest[0] == '\n') {
      std::size_t end = rest.find(";\n\n");
      check(end != std::string_view::npos, "statement without its end", rest);
      std::string_view sql = rest.substr(1, end - 1);
      check(!sql.empty(), "empty statement printed", rest);
      // Naming derived tables in a WITH clause adds less than the text.
      check(sql.size() <= (dialect->nested_derived_tables ? 2 : 1) * text_cap, "statement text over the cap");
      if (sql.starts_with("WITH ")) {
        std::string unwrapped(sql);
        std::replace(unwrapped.begin(), unwrapped.end(), '\n', ' ');
        for (std::string_view derived : {"from (", "FROM (", "join (", "JOIN (", ",("})
          check(unwrapped.find(derived) == std::string::npos, "a derived table of a WITH statement not named", rest);
      }
      for (unsigned char c : sql) check(is_sql_char(c), "statement holds a character no template or identifier has", rest);
      if (dialect->plain_sql) check(hash_only_quoted(sql), "statement holds an unquoted #", rest);
      // The default script wraps its lines; the plain dialects' SQL is laid
      // out by the writer, a clause a line, and is not wrapped.
      if (!dialect->plain_sql) check_wrapping(sql);
      pos += end + 3;
      ++n.statements;
    } else {
      fail("script holds something that is no item", rest);
    }
    boundaries.push_back(pos);
  }
  return n;
}

// The script of X is the script of X' with the comment copies, in order, at
// item boundaries, save for the last ones that may be left out. A copy can equal an item (a comment whose text is that of
// an error report), so the matching searches: a state is the number of items
// and of copies matched so far, which fixes the position in X's script.
class copy_matcher {
 public:
  copy_matcher(std::string_view with, std::string_view without, const std::vector<std::size_t>& boundaries,
               const std::vector<std::string>& copies, std::size_t may_be_left_out)
      : with_(with), without_(without), bounds_(boundaries), copies_(copies), may_be_left_out_(may_be_left_out) {}

  // Depth-first over the states, with an explicit stack (a script can have
  // thousands of items); every state is expanded once.
  bool match() {
    std::size_t items = bounds_.size() - 1;
    std::vector<std::pair<std::size_t, std::size_t>> todo{{0, 0}};
    while (!todo.empty()) {
      auto [item, copy] = todo.back();
      todo.pop_back();
      if (!seen_.insert(item * (copies_.size() + 1) + copy).second) continue;
      std::size_t pos = bounds_[item] + copied(copy);
      if (item == items && copies_.size() - copy <= may_be_left_out_ && pos == with_.size()) return true;
      if (item < items) {
        std::string_view text = without_.substr(bounds_[item], bounds_[item + 1] - bounds_[item]);
        if (with_.substr(pos, text.size()) == text) todo.emplace_back(item + 1, copy);
      }
      if (copy < copies_.size() && with_.substr(pos, copies_[copy].size()) == copies_[copy])
        todo.emplace_back(item, copy + 1);
    }
    return false;
  }

 private:
  // The length of the first n copies.
  std::size_t copied(std::size_t n) {
    while (prefix_.size() <= n) prefix_.push_back(prefix_.back() + copies_[prefix_.size() - 1].size());
    return prefix_[n];
  }

  std::string_view with_, without_;
  const std::vector<std::size_t>& bounds_;
  const std::vector<std::string>& copies_;
  std::size_t may_be_left_out_;
  std::unordered_set<std::size_t> seen_;
  std::vector<std::size_t> prefix_{0};
};

// Prefixes that leave values of every kind on the stack, deep and shallow,
// accepted or abandoned at their ";", and one long identifier.
const std::vector<std::string>& prefixes() {
  static const std::vector<std::string> all = {
      "((A,B,C): R DIVIDEBY (C): S) x JOIN ((A): T) y WHERE a=1 AND b<>'c' WHERE d>=e;\n",
      "(S#,CITY): REST(S) WHERE CITY='LONDON' UNION (a,b): R TIMES (b,c): S INTERSECT [(x) y] MINUS Q;\n",
      "(S.S# N,CITY C): ((A,B): R JOIN (Q) WHERE x=y);\n",
      "((S#,CITY):) z;\n",
      "((a,b): R TIMES ((c): S) DIVIDEBY;\n",
      std::string(70000, 'x') + " y;\n",
  };
  return all;
}

void check_independence(const std::string& without_comments, std::string_view script) {
  static std::vector<std::vector<std::string>> prefix_scripts(relsql::all_dialects().size());
  std::vector<std::string>& scripts = prefix_scripts[static_cast<std::size_t>(dialect - relsql::all_dialects().data())];
  if (scripts.empty())
    for (const std::string& p : prefixes()) scripts.push_back(run(p).sql);
  std::size_t k = without_comments.size() % prefixes().size();
  std::string_view alone = scripts[k];
  // Plain SQL makes no report at the end of input after the last ";".
  std::size_t end_size = dialect->plain_sql ? 0 : end_report.size();
  check(alone.size() >= end_size && alone.substr(alone.size() - end_size) == end_report.substr(0, end_size),
        "prefix does not end with the report at the end of input", alone);
  // A byte-order mark is left out only at the start of the input: after a
  // prefix it is no longer there.
  std::string_view text = without_comments;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  run_result r = run(prefixes()[k] + std::string(text));
  check(r.status == 0 && r.diagnostics.empty(), "input after a prefix failed");
  std::string_view after = r.sql;
  std::string_view want_head = alone.substr(0, alone.size() - end_size), want_tail = script.substr(dialect->header.size());
  check(after.size() == want_head.size() + want_tail.size() && after.substr(0, want_head.size()) == want_head &&
            after.substr(want_head.size()) == want_tail,
        "a statement's script depends on the statements before it", after.substr(std::min(after.size(), want_head.size())));
}

}  // namespace

// The input read statement by statement gives the values the script is
// made of: each value's SQL, wrapped as the script wraps it, is the next
// statement of the script; its text is the input's next text; its place
// starts no later than it ends, its tree's nodes lie inside it, and its
// reports lie no earlier than the comments before it, which a warning of a
// comment of SQL ("--") is about
// (the end of the input, with no statement, may report a comment left open).
bool before(const relsql::source_position& a, const relsql::source_position& b) {
  return a.line < b.line || (a.line == b.line && a.column <= b.column);
}

void check_values(std::string_view input, const std::string& script) {
  relsql::translator statements = relsql::translator::of_text(std::string(input), {.dialect = dialect->name});
  relsql::statement_value s;
  std::size_t in_script = 0, in_input = 0;
  while (statements.next(s)) {
    if (s.ra.empty()) continue;  // the end of the input, after comments at most
    check(before(s.at, s.end), "a statement that ends before it starts", s.ra);
    std::size_t comments_start = static_cast<std::size_t>(s.offset) - std::min<std::size_t>(s.comments.size(), s.offset);
    long comments_line = 1 + static_cast<long>(std::count(input.begin(), input.begin() + comments_start, '\n'));
    for (const relsql::report& r : s.reports)
      check(before(s.at, r.at) || r.at.line >= comments_line, "a report before its statement", s.ra);
    check(s.tree.root < 0 || !s.sql.empty(), "a tree for a statement that is no query", s.ra);
    for (const relsql::tree_node& n : s.tree.nodes)
      check(s.offset <= n.at.start && n.at.start <= n.at.end && n.at.end <= s.offset + s.ra.size(),
            "a node of the tree outside its statement", s.ra);
    std::size_t at = input.find(s.ra, in_input);
    check(at != std::string_view::npos, "a statement's text that is not the input's next", s.ra);
    in_input = at + s.ra.size();
    if (s.sql.empty()) continue;
    std::string wrapped = s.sql;
    if (!dialect->plain_sql) relsql::word_wrap(wrapped, 80);  // the plain dialects' layout is the writer's
    std::size_t found = script.find("\n" + wrapped + ";\n\n", in_script);
    check(found != std::string::npos, "a statement's SQL that is not the script's next", s.sql);
    in_script = found + wrapped.size();
  }
}

// Whether terms[k...] holds one whole condition in prefix order; k moves
// past it.
bool whole_condition(const std::vector<relsql::tree_condition>& terms, std::size_t& k) {
  if (k == terms.size()) return false;
  const relsql::tree_condition& c = terms[k++];
  if (c.what == relsql::tree_condition::comparison) return c.parts == 0;
  if (c.parts == 0 || (c.what == relsql::tree_condition::negation && c.parts != 1)) return false;
  for (std::size_t p = 0; p < c.parts; ++p)
    if (!whole_condition(terms, k)) return false;
  return true;
}

void check_textbook_tree(const relsql::statement_value& s) {
  const std::vector<relsql::tree_node>& nodes = s.tree.nodes;
  check(!s.failed || s.tree.root < 0, "a failed textbook statement has a tree", s.ra);
  if (s.tree.root < 0) return;
  check(static_cast<std::size_t>(s.tree.root) + 1 == nodes.size(), "the textbook tree's root is not its last node", s.ra);
  for (std::size_t n = 0; n < nodes.size(); ++n) {
    for (std::size_t c : nodes[n].children) check(c < n, "a textbook node before one of its children", s.ra);
    std::size_t k = 0;
    const std::vector<relsql::tree_condition>& terms = nodes[n].condition;
    check(terms.empty() || (whole_condition(terms, k) && k == terms.size()), "a condition is no whole prefix term", s.ra);
    check(nodes[n].keys <= nodes[n].items.size(), "a grouping with more keys than items", s.ra);
  }
}

void check_textbook(std::string_view input, const relsql::schema* schema) {
  relsql::translator t = relsql::translator::of_text(std::string(input), {.dialect = dialect->name,
                                                                          .notation = "textbook",
                                                                          .tables = schema});
  for (relsql::statement_value s; t.next(s);) {
    check_textbook_tree(s);
    check(valid_utf8(relsql::statement_json(s)), "a textbook statement's JSON is not valid UTF-8", s.ra);
  }
  t.trailing();
  t.take_diagnostics();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::span<const relsql::sql_dialect> dialects = relsql::all_dialects();
  dialect = input.empty() ? &dialects[0] : &dialects[static_cast<unsigned char>(input[0]) % dialects.size()];
  run_result a = run(input);
  check(a.status == 0, "exit status is not 0 for a memory input");
  check(a.diagnostics.empty(), "diagnostics written for a memory input", a.diagnostics);
  std::string_view header = dialect->header;
  check(std::string_view(a.sql).substr(0, header.size()) == header, "script does not start with the header", a.sql);
  run_result loud = run(input, false);
  check(loud.sql == a.sql && loud.status == 0, "diagnostics change the script or the status");
  check_diagnostics(loud.diagnostics, input);
  check_values(input, a.sql);
  // The tables add reports only: the default script stays the same, and in
  // a plain dialect a statement may become a comment but none is added.
  run_result checked = run(input, false, &tables);
  check(checked.status == 0, "exit status is not 0 with a schema");
  if (!dialect->plain_sql) check(checked.sql == a.sql, "the schema changes the default script", checked.sql);
  check_diagnostics(checked.diagnostics, input);
  check_textbook(input, nullptr);
  check_textbook(input, &tables);
  // A refill takes at most 8192 bytes, so in a longer input taking out the
  // comments, or putting a prefix before it, can move where the end of the
  // input is met. fuzz/run feeds at most 4096 bytes.
  if (size >= 8192) return 0;

  stripped_input plain = strip_comments(input);

  run_result stripped, with_comments;
  if (!plain.copies.empty()) {
    stripped = run(plain.text);
    check(stripped.status == 0 && stripped.diagnostics.empty(), "input without comments failed");
    if (plain.with_comments != input) with_comments = run(plain.with_comments);
  }
  const run_result& b = plain.copies.empty() ? a : stripped;
  const run_result& c = plain.with_comments != input ? with_comments : a;

  std::vector<std::size_t> boundaries;
  item_counts n = check_items(b.sql, boundaries);
  if (!copy_matcher(c.sql, b.sql, boundaries, plain.copies, plain.after_last_semicolon).match())
    fail("script is not that of the input without comments with the comment copies inserted", a.sql);

  check_independence(plain.text, b.sql);

  // Every parse but the last consumes at least one byte.
  std::size_t parses = plain.text.size() + 1, terminators = 1;
  std::size_t brackets = 0;
  for (char ch : plain.text) {
    if (ch == ';' || ch == '\0') ++terminators;
    if (ch == '(' || ch == '[') ++brackets;
  }
  check(n.statements <= terminators, "more statements printed than ended");
  check(n.reports <= parses, "more error reports than parses");
  check(n.messages <= brackets, "more lone field list notices than brackets");
  check(n.statements + n.failures <= terminators, "more statements and failure comments printed than ended");
  if (dialect->plain_sql) {
    check(n.messages == 0, "a lone field list notice outside a comment");
    // A failed statement's rest is skipped, so each statement gives one item.
    check(n.statements + n.failures + n.reports <= terminators, "the rest of a failed statement was translated");
    check(valid_utf8(b.sql), "a plain script that is not valid UTF-8", b.sql);
  }
  return 0;
}
