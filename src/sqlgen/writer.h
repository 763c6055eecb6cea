// The SQL of the plain dialects, written from a statement's operator tree:
// the tree says what the statement means, the dialect how its engine
// writes it, the tables (when --schema gave them) which columns relations
// have. Nothing here reads SQL text back.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "relsql/relsql.h"
#include "sqlgen/dialect.h"
#include "sqlgen/query.h"

namespace relsql {

// What the writer made of a statement: its SQL, laid out (without ";"),
// or why it is no query; and what it found doubtful.
struct written_sql {
  struct finding {
    bool error;
    std::string message;
  };
  std::string sql;
  std::string failure;  // "ERROR: ..." or another comment's text; sql is empty then
  std::vector<finding> findings;
};

// The longest SQL the writer writes for a statement; a longer one is no
// query, so that no input makes the translator's memory explode (nested
// divisions repeat their operands).
inline constexpr std::size_t max_sql = 1 << 20;
std::string too_long_message();

class sql_writer {
 public:
  explicit sql_writer(const sql_dialect& d) : dialect_(d), names_(d) {}
  // Names declared in quotes are written as declared from here on.
  void use_tables(const schema& tables);
  // The SQL of the tree's statement (the tree has a root), until the next
  // call. An assignment is no query: it has no SQL, and a failure only
  // where its expression has one (the statements after it get a copy of
  // the expression from the parse, in place of its name).
  const written_sql& write(const statement_tree& tree);

 private:
  const sql_dialect& dialect_;
  identifier_writer names_;
  const schema* tables_ = nullptr;
  query_arena queries_;
  written_sql written_;
};

}  // namespace relsql
