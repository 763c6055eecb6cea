// The operator tree of a statement, as the parse builds it: a node per
// operator, its operands as children in order; brackets make no node.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace relsql {

// A stretch of the input, by offsets: [start, end).
struct input_span {
  std::uint64_t start = 0, end = 0;
};

struct tree_node {
  enum kind { relation, restriction, projection, join, product, union_of, intersect_of, minus_of, division };
  kind op = relation;
  input_span at;                   // the node's own text
  input_span name, alias, detail;  // a relation's name; any alias; a condition or a projection's list
  std::vector<std::string> fields;  // the fields known after it
  std::vector<std::size_t> children;
};
std::string_view kind_name(tree_node::kind op);

struct statement_tree {
  std::vector<tree_node> nodes;
  int root = -1;  // none, for a statement that failed
  void clear() {
    nodes.clear();
    root = -1;
  }
};

// How a rule makes the node of its result (the node named in its action in
// grammar.y): a node of its own, the node of one of its operands, or none.
enum class tree_build {
  none, root, pass, inner, alias, relation, restriction, restriction_after, projection, projection_of_name,
  join_first, join_next, join_where, union_of, intersect_of, minus_of, product, division,
};

}  // namespace relsql
