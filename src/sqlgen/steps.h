// The generation steps: what the engine calls when it reduces by a rule of
// grammar.y, whose action names the step and its inputs. Every step
// receives the result first, already holding the rule's first value ($1),
// then the inputs the action lists, in its order.
#pragma once

#include "sqlgen/rel_expr.h"
#include "sqlgen/script.h"

namespace relsql {

// The inputs an action lists after the tree node: the rule's values ($2 to
// $5, v2 to v5 in the list bison writes), the script (its output and
// dialect), and constants that tell a step serving several rules which one
// it serves.
enum step_input { script = -1, v2 = 2, v3 = 3, v4 = 4, v5 = 5 };
// Which symbol an operand of a set operator or a product is.
enum operand_symbol { rel, setexpr };
enum comparison_operator { equal, not_equal, greater, greater_or_equal, less, less_or_equal };

// The step of a rule whose result is $1 as it is.
inline void as_is(rel_expr&) {}

// statement.cpp: a finished statement, printed
void statement_of_rel(rel_expr& out, sql_script& script);
void statement_of_set(rel_expr& out, sql_script& script);

// relation.cpp: references, aliases and brackets
void rel_of_reference(rel_expr& out);
void rel_of_brackets(rel_expr& out, sql_script& script);
void relation_named(rel_expr& out, sql_script& script);
void relation_aliased(rel_expr& out, rel_expr& alias, sql_script& script);
void brackets_aliased(rel_expr& out, rel_expr& alias, sql_script& script);
void brackets_of_rel(rel_expr& out, rel_expr& inner, sql_script& script);
void brackets_of_set(rel_expr& out, rel_expr& inner, sql_script& script);

// restriction.cpp: REST, WHERE and conditions
void query_of_restriction(rel_expr& out, sql_script& script);
void restriction_after(rel_expr& out, rel_expr& where_clause, sql_script& script);
void restriction_of(rel_expr& out, rel_expr& operand, rel_expr& where_clause, sql_script& script);
void where_of(rel_expr& out, rel_expr& condition);
void conjunction(rel_expr& out, rel_expr& comparison);
void comparison_of(rel_expr& out, comparison_operator op, rel_expr& operand, sql_script& script);
void quoted_operand(rel_expr& out, rel_expr& value);

// join.cpp: JOIN
void query_of_join(rel_expr& out);
void join_where(rel_expr& out, rel_expr& where_clause);
void join_first(rel_expr& out, rel_expr& operand, sql_script& script);
void join_next(rel_expr& out, rel_expr& operand, sql_script& script);

// setops.cpp: UNION, INTERSECT, MINUS
void union_of(rel_expr& out, operand_symbol left, operand_symbol right, rel_expr& operand, sql_script& script);
void intersect_of(rel_expr& out, operand_symbol left, operand_symbol right, rel_expr& operand, sql_script& script);
void minus_of(rel_expr& out, operand_symbol left, operand_symbol right, rel_expr& operand, sql_script& script);

// product.cpp: TIMES
void product_of(rel_expr& out, operand_symbol left, operand_symbol right, rel_expr& operand, sql_script& script);

// division.cpp: DIVIDEBY
void division_of(rel_expr& out, rel_expr& divisor, sql_script& script);

// projection.cpp: projections and field lists
void brackets_of_field_list(rel_expr& out, rel_expr& proj_spec, sql_script& script);
void projection_list(rel_expr& out, rel_expr& field_list);
void projection_of_name(rel_expr& out, rel_expr& relation, sql_script& script);
void projection_of_restriction(rel_expr& out, rel_expr& restriction, sql_script& script);
void projection_of_brackets(rel_expr& out, rel_expr& bracketed, sql_script& script);
void projection_of_join(rel_expr& out, rel_expr& join_expr);
void first_field(rel_expr& out, sql_script& script);
void first_field_aliased(rel_expr& out, rel_expr& alias, sql_script& script);
void next_field(rel_expr& out, rel_expr& name, sql_script& script);
void next_field_aliased(rel_expr& out, rel_expr& name, rel_expr& alias, sql_script& script);

}  // namespace relsql
