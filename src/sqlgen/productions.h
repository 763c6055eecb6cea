// The generation steps, declared from the list of productions
// (productions.def). Each step is defined in the unit of its operator family,
// headed by the production it implements:
//   relation.cpp     3, 6, 9, 10, 35, 36, 38  references, aliases, brackets
//   restriction.cpp  4, 7, 45-55              REST, WHERE and conditions
//   join.cpp         8, 11-13                 JOIN
//   setops.cpp       16-27                    UNION, INTERSECT, MINUS
//   product.cpp      28-31                    TIMES
//   division.cpp     32                       DIVIDEBY
//   projection.cpp   39-44, 57-60             projections and field lists
//   statement.cpp    1, 2                     printing a finished statement
#pragma once

#include "sqlgen/rel_expr.h"
#include "sqlgen/script.h"

namespace relsql {

// What a step receives after the result: a right-hand value ($2 to $5), the
// script (its output and dialect), or the number of the production being
// reduced.
enum step_input { number = -2, script = -1, v2 = 2, v3 = 3, v4 = 4, v5 = 5 };

template <step_input>
struct step_parameter {
  using type = rel_expr&;
};
template <>
struct step_parameter<script> {
  using type = sql_script&;
};
template <>
struct step_parameter<number> {
  using type = int;
};

// The type of a step that receives these inputs.
template <step_input... inputs>
using step = void(rel_expr& out, typename step_parameter<inputs>::type...);

// The step of a production whose result is $1 as it is.
inline void as_is(rel_expr&) {}

#define PRODUCTION(number, lhs, name, node, ...) step<__VA_ARGS__> name;
#include "sqlgen/productions.def"
#undef PRODUCTION

}  // namespace relsql
