// The SQL of a statement as values, before it is laid out as text: the
// writer (writer.cpp) makes it from the operator tree, the layout
// (layout.cpp) writes it. Names and expressions are held as the dialect
// writes them.
#pragma once

#include <deque>
#include <string>
#include <vector>

namespace relsql {

struct query;
using query_ptr = query*;  // one of a query_arena's

// An item of a select list: a column, qualified or not, or "x.*", with
// the name of its column (as written, unquoted) and the alias it is
// written with, if any.
struct select_column {
  std::string qualifier = {};  // as written in SQL, or empty
  std::string field = {};      // as written in SQL
  std::string name = {};       // the column's name as the statement wrote it
  std::string alias = {};      // as written in SQL, or empty
  bool all = false;       // qualifier.*: every column of a FROM item
};

// A FROM item: a table or a derived table, and its alias; after the first,
// joined by a comma, CROSS JOIN, or a join ON a condition or NATURAL.
struct from_source {
  enum joining { comma, cross, inner, left, right, full };
  std::string table;  // as written in SQL, when it is no derived table
  std::string relation;  // the table's name as the statement wrote it
  query_ptr derived = nullptr;
  std::string alias;  // as written in SQL, or empty
  std::string exposed;  // the name that qualifies its columns, as the statement wrote it
  joining how = comma;
  bool natural = false;
  std::string on;  // of a join that is not natural
};

// A condition of WHERE or HAVING: text, then a query in brackets if any,
// then more text ("NOT EXISTS (...)", "COUNT(*) = (...)").
struct predicate {
  std::string text;
  query_ptr sub = nullptr;
  std::string after;
};

struct query {
  enum kind_t { select, set } kind = select;
  // select
  bool distinct = true;
  std::vector<select_column> columns;  // empty: *
  std::vector<from_source> from;
  std::vector<predicate> where;  // joined by AND
  std::vector<std::string> group_by;
  std::vector<predicate> having;
  // set: left OP right, each grouped in brackets (or as a derived table
  // where the engine takes no brackets) when `grouped`
  std::string op;  // UNION, INTERSECT, EXCEPT, UNION ALL
  query_ptr left = nullptr, right = nullptr;
  bool left_grouped = false, right_grouped = false;
  // A full join where the engine has none: the UNION of its LEFT and its
  // RIGHT JOIN, whose rows a restriction or a projection over it restricts
  // or projects in each.
  bool full_join = false;
};

// The queries of the statement being written. They are kept from one
// statement to the next, emptied, so that their buffers serve again: most
// statements are short, and allocations would cost them more than the
// writing.
class query_arena {
 public:
  query_ptr make() {
    if (used_ == slots_.size()) {
      ++used_;
      return &slots_.emplace_back();
    }
    query& q = slots_[used_++];
    q.kind = query::select;
    q.distinct = true;
    q.columns.clear();
    q.from.clear();
    q.where.clear();
    q.group_by.clear();
    q.having.clear();
    q.op.clear();
    q.left = q.right = nullptr;
    q.left_grouped = q.right_grouped = false;
    q.full_join = false;
    return &q;
  }
  // The queries made so far may be made again.
  void reset() { used_ = 0; }
  std::size_t made() const { return used_; }

 private:
  std::deque<query> slots_;  // which keeps their places as it grows
  std::size_t used_ = 0;
};

}  // namespace relsql
