// The operator tree of a statement (relsql/relsql.h), as the parse builds
// it.
#pragma once

#include "relsql/relsql.h"

namespace relsql {

// How a rule makes the node of its result (the node named in its action in
// grammar.y): a node of its own, the node of one of its operands, or none.
enum class tree_build {
  none, root, pass, inner, alias, relation, restriction, restriction_after, projection, projection_of_name,
  join_first, join_next, join_where, union_of, intersect_of, minus_of, product, division,
  // what becomes a node's values: a comparison, a quoted operand, an item
  // of a field list, and a field list alone in brackets, which makes none
  comparison, quoted, item, lone_list,
};

}  // namespace relsql
