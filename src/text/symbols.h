// The operator symbols of the textbook notation, with the ASCII words and
// the backslash names that stand for them. The scanner reads all three
// forms; the shell's Tab and the page's symbol buttons turn a backslash
// name into its symbol, and the page's tooltips show the other forms. One
// table, so that what can be typed and what is read agree.
#pragma once

#include <span>
#include <string_view>

namespace relsql {

struct notation_symbol {
  std::string_view symbol;     // as the page's button writes it (UTF-8)
  std::string_view backslash;  // its backslash name, "\sigma"
  std::string_view ascii;      // the words that stand for it ("natural join"), or empty
  std::string_view meaning;    // for tooltips: "selection"
  // Other characters read as the same operator (⋈ for ⨝), separated by blanks.
  std::string_view also = {};
};

// Every symbol, in the order of the page's row of buttons.
std::span<const notation_symbol> notation_symbols();

// The symbol a backslash name stands for ("\sigma" -> "σ"), or empty.
std::string_view symbol_of_backslash_name(std::string_view name);

}  // namespace relsql
