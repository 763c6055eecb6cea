// Printing a finished statement: an empty line, the SQL wrapped below 80
// columns, ";" and an empty line.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "output/wrap.h"
#include "report/messages.h"
#include "sqlgen/steps.h"

namespace relsql {

namespace {

// Whether the text before a bracket ends in what a FROM item follows:
// FROM, JOIN or the comma of a FROM list.
bool after_from_keyword(std::string_view before) {
  std::size_t end = before.find_last_not_of(' ');
  if (end == std::string_view::npos) return false;
  if (before[end] == ',') return true;
  if (end < 3 || (end > 3 && before[end - 4] != ' ')) return false;
  std::string_view word = before.substr(end - 3, 4);
  return word == "from" || word == "FROM" || word == "join" || word == "JOIN";
}

// What a bracket opens or closes, and what else a character of a statement
// is.
enum class part : unsigned char {
  text,
  opens, opens_query, opens_derived_table,
  closes, closes_query, closes_derived_table,
};

// Tells `visit(k, part)` what each character sql[k] of a statement is. A
// query is a bracket's content that starts with Select, perhaps after
// further brackets (a set expression in brackets); it is a derived table
// after FROM, JOIN or the comma of a FROM list. Quoted names and strings
// are text. A run of opening brackets is read once for all of them.
template <class Visit>
void read_brackets(std::string_view sql, const sql_dialect& d, Visit visit) {
  std::vector<part> open;  // of each open bracket, what closes it
  char quote = 0;
  std::size_t run_end = 0;  // the end of the last run of brackets and blanks read
  bool run_query = false;   // whether a query follows it
  for (std::size_t k = 0; k < sql.size(); ++k) {
    char c = sql[k];
    part p = part::text;
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == d.open_quote) {
      quote = c == d.open_quote ? d.close_quote : c;
    } else if (c == '(') {
      if (k >= run_end) {
        run_end = std::min(sql.find_first_not_of("( ", k), sql.size());
        std::string_view after = sql.substr(run_end);
        run_query = after.starts_with("Select ") || after.starts_with("select ");
      }
      p = !run_query                              ? part::opens
          : after_from_keyword(sql.substr(0, k)) ? part::opens_derived_table
                                                 : part::opens_query;
      open.push_back(p == part::opens         ? part::closes
                     : p == part::opens_query ? part::closes_query
                                              : part::closes_derived_table);
    } else if (c == ')' && !open.empty()) {
      p = open.back();
      open.pop_back();
    }
    visit(k, p);
  }
}

// How deep the statement's queries nest, as MariaDB counts it: a derived
// table, a compared count, or a set expression in brackets is a level
// below the query around it; a single query in brackets as an operand of
// a set operator is not, as it belongs to the set expression.
std::size_t query_depth(std::string_view sql, const sql_dialect& d) {
  struct level {
    bool counts = false;    // a level of its own, whatever it holds
    bool set = false;       // holds a set operator outside further brackets
    std::size_t inner = 0;  // how deep the queries in it nest
  };
  std::vector<level> open(1);  // the statement, then each open bracket
  read_brackets(sql, d, [&](std::size_t k, part p) {
    std::string_view rest = sql.substr(k), before = sql.substr(0, k);
    if (p == part::opens || p == part::opens_query || p == part::opens_derived_table) {
      bool compared = before.ends_with('=') || before.ends_with("= ");
      open.push_back({.counts = p == part::opens_derived_table || (p == part::opens_query && compared)});
    } else if (p == part::closes || p == part::closes_query || p == part::closes_derived_table) {
      level closed = open.back();
      open.pop_back();
      bool query = p != part::closes;
      std::size_t depth = closed.inner + (query && (closed.counts || closed.set) ? 1 : 0);
      open.back().inner = std::max(open.back().inner, depth);
    } else if (before.ends_with(' ') &&
               (rest.starts_with("UNION ") || rest.starts_with("EXCEPT ") || rest.starts_with("INTERSECT ") ||
                rest.starts_with("MINUS "))) {
      open.back().set = true;
    }
  });
  return open.front().inner;
}

// The statement with every derived table named in a WITH clause before it:
// "... from ( Select ... ) t_" becomes "WITH w1_ AS ( Select ... ) ... from
// w1_ t_". The derived tables are named innermost first, each after those
// it reads, so the statement nests no query in a FROM clause however deep
// the expression is; the other queries in brackets (a count compared in
// HAVING) stay where they are. The text of every open derived table grows
// in a buffer of its own, so each character is copied at most twice.
std::string with_derived_tables_named(std::string_view sql, const sql_dialect& d) {
  std::string with;
  std::vector<std::string> open(1);  // the statement, then each open derived table's text
  std::size_t named = 0;
  read_brackets(sql, d, [&](std::size_t k, part p) {
    if (p == part::opens_derived_table) {
      open.emplace_back();
    } else if (p == part::closes_derived_table) {
      std::string name = cat("w", std::to_string(++named), d.alias_mark);
      append(with, with.empty() ? "WITH " : ", ", name, " AS (", open.back(), ")");
      open.pop_back();
      open.back().append(name);
    } else {
      open.back().push_back(sql[k]);
    }
  });
  append(with, " ", open.front());
  return with;
}

// Whether the text may hold queries nested more than n deep: whether it is
// long enough, and its brackets nest more than n deep (no name or value
// holds a bracket). Each level has at least "(Select x from " and ")" of
// its own. Most statements are too short, or nest their brackets a few
// levels only, and a search for each bracket is much faster than reading
// the text.
bool brackets_nest_deeper(std::string_view text, std::size_t n) {
  constexpr std::size_t level = std::string_view("(Select x from )").size();
  if (text.size() <= n * level) return false;
  std::size_t open = text.find('('), close = text.find(')'), depth = 0;
  while (open != std::string_view::npos) {
    if (open < close) {
      if (++depth > n) return true;
      open = text.find('(', open + 1);
    } else {
      --depth;
      close = text.find(')', close + 1);
    }
  }
  return false;
}

// Where the queries of a statement nest deeper than the dialect lets them,
// its derived tables are named in a WITH clause, or the statement fails.
void keep_queries_within_limits(rel_expr& statement, sql_script& script) {
  const sql_dialect& d = script.dialect;
  std::size_t limit = d.nested_derived_tables != 0 ? d.nested_derived_tables : d.nested_queries;
  std::string_view sql = statement.text;
  if (limit == 0 || !brackets_nest_deeper(sql, limit)) return;
  std::size_t depth = query_depth(sql, d);
  if (d.nested_derived_tables != 0 && depth > d.nested_derived_tables) {
    statement.text = with_derived_tables_named(statement.text, d);
  } else if (d.nested_queries != 0 && depth > d.nested_queries) {
    script.failure = message::queries_nested_too_deep(depth, d.nested_queries);
    script.findings.push_back({true, script.failure.substr(std::string_view("ERROR: ").size())});
  }
}

void print_statement(rel_expr& statement, sql_script& script) {
  if (script.failure.empty()) keep_queries_within_limits(statement, script);
  if (!script.failure.empty()) {  // a statement that is no query, in plain SQL
    script.out.write("/* ");
    script.out.write(script.failure);
    script.out.write(" */\n");
    return;
  }
  if (script.statement_sql) *script.statement_sql = statement.text.view();
  std::span<char> text = statement.text.chars();
  word_wrap(text, 80);
  script.out.put('\n');
  script.out.write(std::string_view(text.data(), text.size()));
  script.out.write(";\n\n");
}

}  // namespace

// statement : rel
// In plain SQL a bare relation becomes a query of it, and so does an
// expression in brackets that has an alias or that the dialect cannot
// take in brackets.
void statement_of_rel(rel_expr& out, sql_script& script) {
  const sql_dialect& d = script.dialect;
  if (d.plain_sql) return;  // the SQL writer writes it from the tree
  if (d.plain_sql && out.kind == reference) {
    out.text.prepend(select_all, " from");
  } else {
    query_of_brackets(out, d);
  }
  print_statement(out, script);
}

// statement : setexpr
void statement_of_set(rel_expr& out, sql_script& script) {
  if (script.dialect.plain_sql) return;  // the SQL writer writes it from the tree
  write_product_text(out);
  print_statement(out, script);
}

}  // namespace relsql
