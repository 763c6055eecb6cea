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
  // the textbook notation's (textbook_tree.cpp): its statement and assignment; its
  // operators, which fill the nodes' values as well as their spans; and
  // the parts of conditions and lists, which make no node of their own
  textbook_root, assignment, named_relation, selection, textbook_projection, relation_rename, field_rename,
  grouping, natural_join, theta_join, left_join, right_join, full_join, left_semijoin, right_semijoin, antijoin,
  inner_part, any_of, all_of, negation, equal, not_equal, less, less_or_equal, greater, greater_or_equal,
  field_item, field_item_renamed, next_key, aggregate,
};

// Whether a rule builds the textbook notation's part of the tree.
constexpr bool builds_textbook(tree_build how) { return how >= tree_build::textbook_root; }

}  // namespace relsql
