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
// Appends an item of a select list ("A", "A AS X"), after its qualifier
// and a dot unless that is empty, whose column is name; where a column
// before it has the name (names holds theirs), its expression " AS " a new
// one, renamed_by and the name as written, also put in renamed: H2 and
// MariaDB refuse a derived table with two columns of one name.
void append_column(std::string& list, std::vector<std::string>& names, std::string_view qualifier,
                   std::string_view item, std::string_view name, std::string_view renamed_by,
                   std::vector<std::string>& renamed, const sql_dialect& d);
// The warning that what ("the join in brackets") has columns renamed.
void report_renamed_columns(sql_script& script, std::string_view what, const std::vector<std::string>& renamed);
// Where a join's query becomes a derived table: with tables, in plain SQL,
// its select list written out, every column, the later of two of one name
// renamed, with a warning.
void select_join_columns(rel_expr& join, sql_script& script);
// A projection takes a bracketed join's query tail for its own list: the
// warning of the join's columns renamed (brackets_of_rel) is void.
void forget_renamed_columns(sql_script& script);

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
// The names of the columns of a query of relsql's, as written, where its
// text tells them with the tables: a select list written out, * of one
// relation of the tables, or * of a product of such queries. Whether it
// does.
bool query_columns(std::string_view query, const sql_script& script, std::vector<std::string>& names);
// Where a product becomes a derived table (in brackets, an operand of
// TIMES): with tables, in plain SQL, the later of two columns of one name
// renamed, where its operands' columns are known, with a warning.
void rename_repeated_columns(rel_expr& product, sql_script& script);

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
