// The textbook notation's table of symbols.
#include "text/symbols.h"

#include <array>

namespace relsql {

namespace {

constexpr std::array<notation_symbol, 25> symbols{{
    {"σ", "\\sigma", "sigma", "selection"},
    {"π", "\\pi", "pi", "projection"},
    {"ρ", "\\rho", "rho", "rename"},
    {"γ", "\\gamma", "gamma", "grouping"},
    {"⨝", "\\bowtie", "natural join", "natural join; with _{condition}, a theta join (join)", "⋈"},
    {"⟕", "\\leftouterjoin", "left join", "left outer join"},
    {"⟖", "\\rightouterjoin", "right join", "right outer join"},
    {"⟗", "\\fullouterjoin", "full join", "full outer join"},
    {"⋉", "\\ltimes", "left semi join", "left semijoin"},
    {"⋊", "\\rtimes", "right semi join", "right semijoin"},
    {"▷", "\\triangleright", "anti join", "antijoin"},
    {"×", "\\times", "cross join", "product", "⨯"},
    {"÷", "\\div", "/", "division"},
    {"∪", "\\cup", "union", "union"},
    {"∩", "\\cap", "intersect", "intersection"},
    {"−", "\\setminus", "except", "difference (also minus, -)", "∖ -"},
    {"←", "\\leftarrow", "<-", "rename a field, or assign a result to a name (also :=)"},
    {"→", "\\rightarrow", "->", "a new name for a field or an aggregate"},
    {"=", "", "=", "equal"},
    {"≠", "\\neq", "<>", "not equal (also !=)"},
    {"≤", "\\leq", "<=", "less or equal"},
    {"≥", "\\geq", ">=", "greater or equal"},
    {"∧", "\\land", "and", "and"},
    {"∨", "\\lor", "or", "or"},
    {"¬", "\\neg", "not", "not"},
}};

}  // namespace

std::span<const notation_symbol> notation_symbols() { return symbols; }

std::string_view symbol_of_backslash_name(std::string_view name) {
  for (const notation_symbol& s : symbols)
    if (!s.backslash.empty() && s.backslash == name) return s.symbol;
  return {};
}

}  // namespace relsql
