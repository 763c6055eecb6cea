// Laying out a statement's query: a query of at most short_query tokens
// on one line, a longer one a clause a line, its subqueries in brackets
// indented below the line that opens them.
#include "sqlgen/layout.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "report/messages.h"
#include "sqlgen/sql_text.h"
#include "text/lexical.h"

namespace relsql {

namespace {

constexpr std::size_t short_query = 25;
constexpr std::size_t indent_step = 2;

// How deep the query's subqueries nest, as the engines count it: a
// derived table, a query in a condition, a set operation in brackets and
// one on the right of another are each a level below the query around
// them.
std::size_t depth(const query& q) {
  std::size_t deepest = 0;
  if (q.kind == query::set) {  // a set operation on the right is a level of its own to MariaDB, bracketed or not
    bool right_level = q.right_grouped || q.right->kind == query::set;
    return std::max(depth(*q.left) + q.left_grouped, depth(*q.right) + right_level);
  }
  for (const from_source& s : q.from)
    if (s.derived) deepest = std::max(deepest, depth(*s.derived) + 1);
  for (const auto* list : {&q.where, &q.having})
    for (const predicate& p : *list)
      if (p.sub) deepest = std::max(deepest, depth(*p.sub) + 1);
  return deepest;
}

class layout {
 public:
  layout(const sql_dialect& d, query_arena& arena) : d_(d), arena_(arena) {}

  // Names every derived table in a WITH clause, innermost first, so that
  // no query nests in another's FROM clause.
  void name_derived_tables(query& q) {
    if (q.kind == query::set) {
      name_operand(q.left, q.left_grouped);
      name_operand(q.right, q.right_grouped);
      return;
    }
    for (from_source& s : q.from)
      if (s.derived) {
        name_derived_tables(*s.derived);
        s.table = named(s.derived);
        s.derived = nullptr;
      }
    for (auto* list : {&q.where, &q.having})
      for (predicate& p : *list)
        if (p.sub) name_derived_tables(*p.sub);
  }

  void statement(const query& q, std::string& sql) {
    if (!with_.empty()) {
      sql += "WITH ";
      for (std::size_t k = 0; k < with_.size(); ++k) {
        append(sql, k == 0 ? "" : ",\n  ", with_[k].first, " AS ");
        block(*with_[k].second, indent_step, sql);
      }
      sql += '\n';
    }
    lines(q, 0, sql);
  }

 private:
  // A grouped set operand where the engine takes no brackets around one
  // is a derived table, which is named too.
  void name_operand(query_ptr& operand, bool& grouped) {
    name_derived_tables(*operand);
    if (!grouped || d_.bracketed_set_operands) return;
    query_ptr q = arena_.make();
    q->distinct = false;
    from_source s;
    s.table = named(operand);
    s.alias = cat("u", d_.alias_mark);
    q->from.push_back(std::move(s));
    operand = q;
    grouped = false;
  }

  std::string named(query_ptr q) {
    std::string name = cat("w", std::to_string(with_.size() + 1), d_.alias_mark);
    with_.emplace_back(name, q);
    return name;
  }

  // The words that join a FROM item to those before it, after the first.
  static void append_joining(const from_source& s, std::string& sql) {
    static constexpr std::string_view words[] = {", ", "CROSS JOIN ", "JOIN ", "LEFT JOIN ", "RIGHT JOIN ", "FULL JOIN "};
    append(sql, s.natural ? "NATURAL " : "", words[s.how]);
  }

  static void append_columns(const query& q, std::string& sql) {
    append(sql, "SELECT ", q.distinct ? "DISTINCT " : "");
    if (q.columns.empty()) sql += '*';
    for (std::size_t k = 0; k < q.columns.size(); ++k) {
      const select_column& c = q.columns[k];
      if (k > 0) sql += ", ";
      if (!c.qualifier.empty()) append(sql, c.qualifier, ".");
      sql += c.all ? std::string_view("*") : std::string_view(c.field);
      if (!c.alias.empty()) append(sql, " AS ", c.alias);
    }
  }

  // The query on one line.
  void line(const query& q, std::string& sql) {
    if (q.kind == query::set) {
      operand_line(*q.left, q.left_grouped, sql);
      append(sql, " ", q.op, " ");
      operand_line(*q.right, q.right_grouped, sql);
      return;
    }
    append_columns(q, sql);
    for (std::size_t k = 0; k < q.from.size(); ++k) {
      const from_source& s = q.from[k];
      if (k == 0) {
        sql += " FROM ";
      } else if (s.how == from_source::comma) {
        sql += ", ";
      } else {
        sql += ' ';
        append_joining(s, sql);
      }
      if (s.derived) {
        sql += '(';
        line(*s.derived, sql);
        sql += ')';
      } else {
        sql += s.table;
      }
      if (!s.alias.empty()) append(sql, " ", s.alias);
      if (!s.on.empty()) append(sql, " ON ", s.on);
    }
    predicates_line(" WHERE ", q.where, sql);
    for (std::size_t k = 0; k < q.group_by.size(); ++k) append(sql, k == 0 ? " GROUP BY " : ", ", q.group_by[k]);
    predicates_line(" HAVING ", q.having, sql);
  }

  void predicates_line(std::string_view clause, const std::vector<predicate>& list, std::string& sql) {
    for (std::size_t k = 0; k < list.size(); ++k) {
      const predicate& p = list[k];
      append(sql, k == 0 ? clause : std::string_view(" AND "), p.text);
      if (p.sub) {
        sql += '(';
        line(*p.sub, sql);
        sql += ')';
      }
      sql += p.after;
    }
  }

  void operand_line(const query& q, bool grouped, std::string& sql) {
    if (!grouped) return line(q, sql);
    sql += d_.bracketed_set_operands ? "(" : "SELECT * FROM (";
    line(q, sql);
    sql += ')';
    if (!d_.bracketed_set_operands) append(sql, " u", d_.alias_mark);
  }

  // Appends the query on one line; false, with nothing appended, when it
  // is too long for one.
  bool short_line(const query& q, std::string& sql) {
    std::size_t start = sql.size();
    line(q, sql);
    if (count_tokens(sql, start, short_query) <= short_query) return true;
    sql.resize(start);
    return false;
  }

  // A query in brackets whose "(" stands on a line indented by indent: on
  // that line when short, else its lines indented below it.
  void block(const query& q, std::size_t indent, std::string& sql) {
    sql += '(';
    if (short_line(q, sql)) {
      sql += ')';
      return;
    }
    new_line(indent + indent_step, sql);
    lines(q, indent + indent_step, sql);
    new_line(indent, sql);
    sql += ')';
  }

  static void new_line(std::size_t indent, std::string& sql) {
    sql += '\n';
    sql.append(indent, ' ');
  }

  // The query laid out, its first line starting at indent (the caller
  // wrote the blanks before it).
  void lines(const query& q, std::size_t indent, std::string& sql) {
    if (short_line(q, sql)) return;
    if (q.kind == query::set) {
      operand_lines(*q.left, q.left_grouped, indent, sql);
      new_line(indent, sql);
      sql += q.op;
      new_line(indent, sql);
      operand_lines(*q.right, q.right_grouped, indent, sql);
      return;
    }
    append_columns(q, sql);
    for (std::size_t k = 0; k < q.from.size(); ++k) {
      const from_source& s = q.from[k];
      bool joined = k > 0 && s.how != from_source::comma;
      if (k == 0) {
        new_line(indent, sql);
        sql += "FROM ";
      } else if (!joined) {
        sql += ", ";
      } else {
        new_line(indent + indent_step, sql);
        append_joining(s, sql);
      }
      if (s.derived)
        block(*s.derived, indent + (joined ? indent_step : 0), sql);
      else
        sql += s.table;
      if (!s.alias.empty()) append(sql, " ", s.alias);
      if (!s.on.empty()) append(sql, " ON ", s.on);
    }
    predicates("WHERE ", q.where, indent, sql);
    for (std::size_t k = 0; k < q.group_by.size(); ++k) {
      if (k == 0) {
        new_line(indent, sql);
        sql += "GROUP BY ";
      } else {
        sql += ", ";
      }
      sql += q.group_by[k];
    }
    predicates("HAVING ", q.having, indent, sql);
  }

  void predicates(std::string_view clause, const std::vector<predicate>& list, std::size_t indent, std::string& sql) {
    for (std::size_t k = 0; k < list.size(); ++k) {
      const predicate& p = list[k];
      new_line(indent + (k == 0 ? 0 : indent_step), sql);
      append(sql, k == 0 ? clause : std::string_view("AND "), p.text);
      if (p.sub) block(*p.sub, indent, sql);
      sql += p.after;
    }
  }

  void operand_lines(const query& q, bool grouped, std::size_t indent, std::string& sql) {
    if (!grouped) return lines(q, indent, sql);
    if (!d_.bracketed_set_operands) sql += "SELECT * FROM ";
    block(q, indent, sql);
    if (!d_.bracketed_set_operands) append(sql, " u", d_.alias_mark);
  }

  const sql_dialect& d_;
  query_arena& arena_;
  std::vector<std::pair<std::string, query_ptr>> with_;
};

}  // namespace

namespace {

// Per byte: how a token that starts with it goes on, read from one table
// so that each character costs one look.
enum class starts : unsigned char { blank, word, number, quote, angle, other };
constexpr bool is_word_character(int c) {
  char ch = static_cast<char>(c);
  return lexical::is_letter(ch) || lexical::is_digit(ch) || ch == '_' || ch == '#' || c >= 0x80;
}
constexpr std::array<starts, 256> make_token_starts() {
  std::array<starts, 256> t{};
  for (int c = 0; c < 256; ++c) {
    char ch = static_cast<char>(c);
    t[c] = ch == ' ' || ch == '\n'                ? starts::blank
           : lexical::is_digit(ch)                 ? starts::number
           : is_word_character(c)                  ? starts::word
           : ch == '\'' || ch == '"' || ch == '`' ? starts::quote
           : ch == '<' || ch == '>'                ? starts::angle
                                                   : starts::other;
  }
  return t;
}
constexpr std::array<starts, 256> token_starts = make_token_starts();
constexpr std::array<bool, 256> make_word_characters() {
  std::array<bool, 256> t{};
  for (int c = 0; c < 256; ++c) t[c] = is_word_character(c);
  return t;
}
constexpr std::array<bool, 256> word_characters = make_word_characters();

}  // namespace

// The loops that read a name or a number test no bound: the '\0' that
// ends every std::string is no character of either, and stops them.
std::size_t count_tokens(const std::string& sql, std::size_t from, std::size_t enough) {
  const char* text = sql.c_str();
  auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  std::size_t tokens = 0, n = sql.size();
  for (std::size_t k = from; k < n && tokens <= enough;) {
    char c = text[k];
    starts how = token_starts[at(k++)];
    if (how == starts::blank) continue;
    ++tokens;
    switch (how) {
      case starts::word:
        while (word_characters[at(k)]) ++k;
        break;
      case starts::number:  // a number's "." is part of it
        while (word_characters[at(k)] || text[k] == '.') ++k;
        break;
      case starts::quote: {
        std::size_t close = sql.find(c, k);
        k = close == std::string::npos ? n : close + 1;
        break;
      }
      case starts::angle:  // <=, >=, <>
        if (k < n && (text[k] == '=' || text[k] == '>')) ++k;
        break;
      default:
        break;
    }
  }
  return tokens;
}

void lay_out(query& q, const sql_dialect& d, query_arena& arena, written_sql& out) {
  // Measured only for an engine that limits it, as the walk through every
  // subquery costs each statement.
  std::size_t levels = d.nested_queries != 0 || d.nested_derived_tables != 0 ? depth(q) : 0;
  if (d.nested_queries != 0 && levels > d.nested_queries) {
    out.failure = message::queries_nested_too_deep(levels, d.nested_queries);
    out.findings.push_back({true, out.failure.substr(std::string_view("ERROR: ").size())});
    return;
  }
  layout l(d, arena);
  if (d.nested_derived_tables != 0 && levels > d.nested_derived_tables) l.name_derived_tables(q);
  l.statement(q, out.sql);
  if (out.sql.size() > max_sql) {
    out.sql.clear();
    out.failure = too_long_message();
    out.findings.push_back({true, out.failure.substr(std::string_view("ERROR: ").size())});
  }
}

}  // namespace relsql
