// The operator symbols of the textbook notation, with the ASCII words and
// the backslash names that stand for them. The scanner reads all three
// forms; the shell's Tab and the page's symbol buttons turn a backslash
// name into its symbol, and the page's tooltips show the other forms. One
// table, so that what can be typed and what is read agree.
#pragma once

#include <span>
#include <string_view>

namespace relsql {

// What a symbol stands for, as the scanner reads it.
enum class notation_operator {
  selection, projection, rename, grouping,
  natural_join, left_join, right_join, full_join, left_semijoin, right_semijoin, antijoin,
  product, division, union_of, intersection, difference,
  left_arrow, right_arrow, equal, not_equal, less_or_equal, greater_or_equal, and_of, or_of, not_of,
};

struct notation_symbol {
  notation_operator op;
  std::string_view symbol;     // as the page's button writes it (UTF-8)
  std::string_view backslash;  // its backslash name, "\sigma"
  std::string_view ascii;      // the words that stand for it ("natural join"), or empty
  std::string_view meaning;    // for tooltips: "selection"
  // Other spellings read as the same operator, separated by blanks:
  // characters (⋈ for ⨝) and words ("minus" for −).
  std::string_view also = {};
};

// Every symbol, in the order of the page's row of buttons.
std::span<const notation_symbol> notation_symbols();

// The symbol a backslash name stands for ("\sigma" -> "σ"), or empty.
std::string_view symbol_of_backslash_name(std::string_view name);

}  // namespace relsql
