// The notations statements are written in, by the names the command line,
// the shell and the library take: the keyword language (REST, DIVIDEBY,
// ...) and the textbook notation (σ, π, ⨝, ...). One list, for the
// options and their messages.
#pragma once

#include <string_view>

namespace relsql {

inline constexpr std::string_view notation_names = "keywords, textbook";

// Whether a name is a notation's.
constexpr bool is_notation(std::string_view name) { return name == "keywords" || name == "textbook"; }

}  // namespace relsql
