// The textbook notation's table of symbols.
#include "text/symbols.h"

#include <array>

namespace relsql {

namespace {

using enum notation_operator;

// Each row fills the fields in the order notation_symbol declares them, and a row without other
// spellings leaves the last one empty. The size is written out: a row beyond 25 does not compile,
// but a missing one would leave an entry at the end with empty texts and the operator selection,
// so the number changes with the rows.
constexpr std::array<notation_symbol, 25> symbols{{
    {selection, "σ", "\\sigma", "sigma", "selection"},
    {projection, "π", "\\pi", "pi", "projection"},
    {rename, "ρ", "\\rho", "rho", "rename"},
    {grouping, "γ", "\\gamma", "gamma", "grouping"},
    {natural_join, "⨝", "\\bowtie", "natural join", "natural join; with _{condition}, a theta join", "⋈ join"},
    {left_join, "⟕", "\\leftouterjoin", "left join", "left outer join"},
    {right_join, "⟖", "\\rightouterjoin", "right join", "right outer join"},
    {full_join, "⟗", "\\fullouterjoin", "full join", "full outer join"},
    {left_semijoin, "⋉", "\\ltimes", "left semi join", "left semijoin"},
    {right_semijoin, "⋊", "\\rtimes", "right semi join", "right semijoin"},
    {antijoin, "▷", "\\triangleright", "anti join", "antijoin"},
    {product, "×", "\\times", "cross join", "product", "⨯"},
    {division, "÷", "\\div", "/", "division"},
    {union_of, "∪", "\\cup", "union", "union"},
    {intersection, "∩", "\\cap", "intersect", "intersection"},
    {difference, "−", "\\setminus", "except", "difference", "∖ - minus"},
    {left_arrow, "←", "\\leftarrow", "<-", "rename a field, or assign a result to a name", ":="},
    {right_arrow, "→", "\\rightarrow", "->", "a new name for a field or an aggregate"},
    {equal, "=", "", "=", "equal"},
    {not_equal, "≠", "\\neq", "<>", "not equal", "!="},
    {less_or_equal, "≤", "\\leq", "<=", "less or equal"},
    {greater_or_equal, "≥", "\\geq", ">=", "greater or equal"},
    {and_of, "∧", "\\land", "and", "and"},
    {or_of, "∨", "\\lor", "or", "or"},
    {not_of, "¬", "\\neg", "not", "not"},
}};

}  // namespace

// The span views a constant of static storage, so it and the texts in it stay valid for the whole
// run.
std::span<const notation_symbol> notation_symbols() { return symbols; }

// The name is compared exactly, with its backslash and its case: "\pi" gives "π", while "pi" and
// "\Pi" give an empty view.
std::string_view symbol_of_backslash_name(std::string_view name) {
  // "=" has no backslash name; without the test for empty, an empty name would match its row and
  // give "=".
  for (const notation_symbol& s : symbols)
    if (!s.backslash.empty() && s.backslash == name) return s.symbol;
  return {};
}

}  // namespace relsql
