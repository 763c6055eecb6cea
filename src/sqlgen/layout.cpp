// Laying out a statement's query: a query of at most short_query tokens
// on one line, a longer one a clause a line, its subqueries in brackets
// indented below the line that opens them.
#include "sqlgen/layout.h"

#include <algorithm>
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

std::string pad(std::size_t indent) { return std::string(indent, ' '); }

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
  explicit layout(const sql_dialect& d) : d_(d) {}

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
        s.table = named(std::move(s.derived));
      }
    for (auto* list : {&q.where, &q.having})
      for (predicate& p : *list)
        if (p.sub) name_derived_tables(*p.sub);
  }

  std::string statement(const query& q) {
    if (with_.empty()) return lines(q, 0);
    std::string sql = "WITH ";
    for (std::size_t k = 0; k < with_.size(); ++k)
      append(sql, k == 0 ? "" : ",\n  ", with_[k].first, " AS ", block(*with_[k].second, indent_step));
    append(sql, "\n", lines(q, 0));
    return sql;
  }

 private:
  // A grouped set operand where the engine takes no brackets around one
  // is a derived table, which is named too.
  void name_operand(query_ptr& operand, bool& grouped) {
    name_derived_tables(*operand);
    if (!grouped || d_.bracketed_set_operands) return;
    auto q = std::make_unique<query>();
    q->distinct = false;
    from_source s;
    s.table = named(std::move(operand));
    s.alias = cat("u", d_.alias_mark);
    q->from.push_back(std::move(s));
    operand = std::move(q);
    grouped = false;
  }

  std::string named(query_ptr q) {
    std::string name = cat("w", std::to_string(with_.size() + 1), d_.alias_mark);
    with_.emplace_back(name, std::move(q));
    return name;
  }

  // The words that join a FROM item to those before it, after the first.
  static std::string joined_by(const from_source& s) {
    static constexpr std::string_view words[] = {", ", "CROSS JOIN ", "JOIN ", "LEFT JOIN ", "RIGHT JOIN ", "FULL JOIN "};
    return cat(s.natural ? "NATURAL " : "", words[s.how]);
  }

  static std::string column_list(const query& q) {
    if (q.columns.empty()) return "*";
    std::string list;
    for (const select_column& c : q.columns)
      append(list, list.empty() ? "" : ", ", c.qualifier, c.qualifier.empty() ? "" : ".", c.all ? "*" : c.field,
             c.alias.empty() ? "" : " AS ", c.alias);
    return list;
  }

  // The query on one line.
  std::string line(const query& q) {
    if (q.kind == query::set)
      return cat(operand_line(*q.left, q.left_grouped), " ", q.op, " ", operand_line(*q.right, q.right_grouped));
    std::string sql = cat("SELECT ", q.distinct ? "DISTINCT " : "", column_list(q));
    for (std::size_t k = 0; k < q.from.size(); ++k) {
      const from_source& s = q.from[k];
      sql += k == 0 ? " FROM " : s.how == from_source::comma ? ", " : cat(" ", joined_by(s));
      sql += s.derived ? cat("(", line(*s.derived), ")") : s.table;
      if (!s.alias.empty()) append(sql, " ", s.alias);
      if (!s.on.empty()) append(sql, " ON ", s.on);
    }
    append_predicates_line(sql, " WHERE ", q.where);
    for (std::size_t k = 0; k < q.group_by.size(); ++k) append(sql, k == 0 ? " GROUP BY " : ", ", q.group_by[k]);
    append_predicates_line(sql, " HAVING ", q.having);
    return sql;
  }

  void append_predicates_line(std::string& sql, std::string_view clause, const std::vector<predicate>& list) {
    for (std::size_t k = 0; k < list.size(); ++k) {
      const predicate& p = list[k];
      append(sql, k == 0 ? clause : std::string_view(" AND "), p.text);
      if (p.sub) append(sql, "(", line(*p.sub), ")");
      sql += p.after;
    }
  }

  std::string operand_line(const query& q, bool grouped) {
    if (!grouped) return line(q);
    if (d_.bracketed_set_operands) return cat("(", line(q), ")");
    return cat("SELECT * FROM (", line(q), ") u", d_.alias_mark);
  }

  // A query in brackets whose "(" stands on a line indented by indent: on
  // that line when short, else its lines indented below it.
  std::string block(const query& q, std::size_t indent) {
    std::string one = line(q);
    if (count_tokens(one) <= short_query) return cat("(", one, ")");
    return cat("(\n", pad(indent + indent_step), lines(q, indent + indent_step), "\n", pad(indent), ")");
  }

  // The query laid out, its first line starting at indent (the caller
  // wrote the blanks before it).
  std::string lines(const query& q, std::size_t indent) {
    std::string one = line(q);
    if (count_tokens(one) <= short_query) return one;
    std::string at = cat("\n", pad(indent));
    if (q.kind == query::set)
      return cat(operand_lines(*q.left, q.left_grouped, indent), at, q.op, at,
                 operand_lines(*q.right, q.right_grouped, indent));
    std::string sql = cat("SELECT ", q.distinct ? "DISTINCT " : "", column_list(q));
    for (std::size_t k = 0; k < q.from.size(); ++k) {
      const from_source& s = q.from[k];
      if (k == 0)
        append(sql, at, "FROM ");
      else if (s.how == from_source::comma)
        sql += ", ";
      else
        append(sql, at, pad(indent_step), joined_by(s));
      sql += s.derived ? block(*s.derived, indent + (k == 0 || s.how == from_source::comma ? 0 : indent_step)) : s.table;
      if (!s.alias.empty()) append(sql, " ", s.alias);
      if (!s.on.empty()) append(sql, " ON ", s.on);
    }
    append_predicates(sql, at, "WHERE ", q.where, indent);
    for (std::size_t k = 0; k < q.group_by.size(); ++k) append(sql, k == 0 ? at : "", k == 0 ? "GROUP BY " : ", ", q.group_by[k]);
    append_predicates(sql, at, "HAVING ", q.having, indent);
    return sql;
  }

  void append_predicates(std::string& sql, std::string_view at, std::string_view clause,
                         const std::vector<predicate>& list, std::size_t indent) {
    for (std::size_t k = 0; k < list.size(); ++k) {
      const predicate& p = list[k];
      if (k == 0)
        append(sql, at, clause, p.text);
      else
        append(sql, at, pad(indent_step), "AND ", p.text);
      if (p.sub) sql += block(*p.sub, indent);
      sql += p.after;
    }
  }

  std::string operand_lines(const query& q, bool grouped, std::size_t indent) {
    if (!grouped) return lines(q, indent);
    if (d_.bracketed_set_operands) return block(q, indent);
    return cat("SELECT * FROM ", block(q, indent), " u", d_.alias_mark);
  }

  const sql_dialect& d_;
  std::vector<std::pair<std::string, query_ptr>> with_;
};

bool word_character(char c) {
  return lexical::is_letter(c) || lexical::is_digit(c) || c == '_' || c == '#' || static_cast<unsigned char>(c) >= 0x80;
}

}  // namespace

std::size_t count_tokens(std::string_view sql) {
  std::size_t tokens = 0;
  for (std::size_t k = 0; k < sql.size();) {
    char c = sql[k];
    if (c == ' ' || c == '\n') {
      ++k;
      continue;
    }
    ++tokens;
    if (c == '\'' || c == '"' || c == '`') {
      std::size_t close = sql.find(c, k + 1);
      k = close == std::string_view::npos ? sql.size() : close + 1;
    } else if (word_character(c)) {
      bool number = lexical::is_digit(c);
      while (k < sql.size() && (word_character(sql[k]) || (number && sql[k] == '.'))) ++k;
    } else if ((c == '<' || c == '>') && k + 1 < sql.size() && (sql[k + 1] == '=' || sql[k + 1] == '>')) {
      k += 2;
    } else {
      ++k;
    }
  }
  return tokens;
}

void lay_out(query& q, const sql_dialect& d, written_sql& out) {
  std::size_t levels = depth(q);
  if (d.nested_queries != 0 && levels > d.nested_queries) {
    out.failure = message::queries_nested_too_deep(levels, d.nested_queries);
    out.findings.push_back({true, out.failure.substr(std::string_view("ERROR: ").size())});
    return;
  }
  layout l(d);
  if (d.nested_derived_tables != 0 && levels > d.nested_derived_tables) l.name_derived_tables(q);
  out.sql = l.statement(q);
}

}  // namespace relsql
