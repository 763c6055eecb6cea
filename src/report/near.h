// How near one word is to another, for the hints that say "did you mean".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace relsql {

// The words up to this length are compared; longer ones are near nothing.
inline constexpr std::size_t longest_near_word = 16;

// The edits that turn one word into the other: insertions, deletions,
// substitutions and swaps of neighbours (JION is one from JOIN). Words of
// up to longest_near_word characters; a longer one is counted as far.
std::size_t edits(std::string_view a, std::string_view b);

// The name nearest to a word within two edits, comparing upper case with
// upper case; empty when none is, or when the word is shorter than four
// characters (any short word is near too many).
std::string_view nearest_name(std::string_view word, const std::vector<std::string>& names);

}  // namespace relsql
