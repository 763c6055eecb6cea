// The generation step of every production that has one, named after its
// left-hand symbol and numbered as in grammar.y. Each step receives the
// result already holding $1 (the engine moves it off the stack) and the
// other right-hand values it reads.
#pragma once

#include "output/output.h"
#include "sqlgen/rel_expr.h"

namespace relsql {

// relation.cpp: relation references, aliases and brackets
void rel_3(rel_expr& out);
void rel_5(rel_expr& out);
void rel_6(rel_expr& out);
void relation_ref_10(rel_expr& out, const rel_expr& alias);
void bracketed_35(rel_expr& out, const rel_expr& alias);
void bracketed_36(rel_expr& out, rel_expr& inner);
void bracketed_38(rel_expr& out, rel_expr& inner);

// restriction.cpp
void rel_4(rel_expr& out);
void rel_7(rel_expr& out, const rel_expr& where_clause);
void restriction_45(rel_expr& out, rel_expr& operand, const rel_expr& where_clause);
void where_clause_46(rel_expr& out, const rel_expr& condition);
void condition_48(rel_expr& out, const rel_expr& comparison);
void comparison_49(rel_expr& out, const rel_expr& operand);
void comparison_50(rel_expr& out, const rel_expr& operand);
void comparison_51(rel_expr& out, const rel_expr& operand);
void comparison_52(rel_expr& out, const rel_expr& operand);
void comparison_53(rel_expr& out, const rel_expr& operand);
void comparison_54(rel_expr& out, const rel_expr& operand);
void operand_55(rel_expr& out, const rel_expr& value);

// setops.cpp: UNION, INTERSECT, MINUS
void setexpr_16(rel_expr& out, rel_expr& right);
void setexpr_17(rel_expr& out, rel_expr& right);
void setexpr_18(rel_expr& out, rel_expr& right);
void setexpr_19(rel_expr& out, rel_expr& right);
void setexpr_20(rel_expr& out, rel_expr& right);
void setexpr_21(rel_expr& out, rel_expr& right);
void setexpr_22(rel_expr& out, rel_expr& right);
void setexpr_23(rel_expr& out, rel_expr& right);
void setexpr_24(rel_expr& out, rel_expr& right);
void setexpr_25(rel_expr& out, rel_expr& right);
void setexpr_26(rel_expr& out, rel_expr& right);
void setexpr_27(rel_expr& out, rel_expr& right);

// product.cpp: TIMES
void setexpr_28(rel_expr& out, rel_expr& right);
void setexpr_29(rel_expr& out, rel_expr& right);
void setexpr_30(rel_expr& out, rel_expr& right);
void setexpr_31(rel_expr& out, rel_expr& right);

// division.cpp: DIVIDEBY
void setexpr_32(rel_expr& out, rel_expr& divisor);

// join.cpp
void rel_8(rel_expr& out);
void join_expr_11(rel_expr& out, const rel_expr& where_clause);
void join_chain_12(rel_expr& out, rel_expr& operand);
void join_chain_13(rel_expr& out, rel_expr& operand);

// projection.cpp
void bracketed_39(rel_expr& out, rel_expr& proj_spec, Output& sql);
// What 39 writes, with no line feed after it, for a field list alone in
// brackets.
inline constexpr std::string_view lone_field_list_notice = "**encapsulated projection spec detected**";
void proj_spec_40(rel_expr& out, rel_expr& field_list);
void projection_41(rel_expr& out, const rel_expr& relation);
void projection_42(rel_expr& out, rel_expr& restriction);
void projection_43(rel_expr& out, rel_expr& bracketed);
void projection_44(rel_expr& out, rel_expr& join_expr);
void field_list_57(rel_expr& out);
void field_list_58(rel_expr& out, const rel_expr& alias);
void field_list_59(rel_expr& out, const rel_expr& name);
void field_list_60(rel_expr& out, const rel_expr& name, const rel_expr& alias);

// output/statement.cpp: printing a finished statement
void statement_1(rel_expr& out, Output& sql);
void statement_2(rel_expr& out, Output& sql);

}  // namespace relsql
