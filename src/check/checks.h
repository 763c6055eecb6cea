// The checks of a statement against a schema: its relations, its fields
// and their qualifiers, and what set operators, comparisons and divisions
// put together. They read the statement's operator tree and its text, and
// report at the names they are about.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "check/schema.h"
#include "relsql/relsql.h"
#include "report/diagnostics.h"

namespace relsql {

// A token of a statement as the checks read its conditions and lists: a
// name (a number too), a quote, or any other.
struct statement_token {
  enum kind_t { name, quote, other } kind;
  input_span at;
};

// A statement's text, from offset `offset` of the input on (where the
// tree's spans point), its tokens in order, and the position of its first
// byte, asked for only when there is something to report.
struct statement_text {
  std::string_view text;
  std::uint64_t offset = 0;
  std::span<const statement_token> tokens;
  std::function<source_position()> start;
  // The line of the input that holds an offset, for the report's mark.
  std::function<std::string_view(std::uint64_t)> line_at = {};
  // Whether the statement is in the textbook notation: its nodes hold their
  // conditions and lists as values (relsql.h), which the checks read.
  bool textbook = false;
};

// The checks of one statement after another against a schema.
class name_checks {
 public:
  // plain_sql: the SQL checked is a plain dialect's, which writes some
  // statements the default script cannot (see the checker).
  name_checks(const schema& tables, Diagnostics& diagnostics, bool plain_sql);
  ~name_checks();
  // Reports what the statement gets wrong about the schema; returns the
  // message of the first error, or nothing when there was none.
  std::string check(std::span<const tree_node> nodes, const statement_text& statement);

 private:
  class checker;  // with the buffers one statement leaves the next
  std::unique_ptr<checker> checker_;
};

}  // namespace relsql
