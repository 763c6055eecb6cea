// Wrapping a statement's SQL to lines shorter than the width.
#pragma once

#include <cstddef>
#include <span>

namespace relsql {

// Wraps text in place: each line breaks at the first blank of the last blank
// run that starts within the width, turning that blank into a line feed; a
// line whose first segment (blanks, then other characters) alone is too wide
// breaks after that segment, so text without blanks is never broken. The
// text's only white space must be blanks, as the SQL templates and the
// identifiers of the language make it.
void word_wrap(std::span<char> text, std::size_t width);

}  // namespace relsql
