// Printing a finished statement, wrapped to lines shorter than the width.
#pragma once

#include <cstddef>
#include <span>

namespace relsql {

// The width of the segment at pos: a run of white space, then a run of other
// characters. Tabs and line feeds in the leading white space become blanks.
std::size_t get_word(std::span<char> text, std::size_t pos);

// Wraps text in place by turning the white space before a segment that does
// not fit into a line feed; a segment alone on a line is never broken.
void word_wrap(std::span<char> text, std::size_t width);

}  // namespace relsql
