// Valid UTF-8: the length of the character a text starts with, for the
// reports that show text as it is, the scanner's tokens of one character,
// and JSON, whose every line must be valid UTF-8.
#pragma once

#include <cstddef>
#include <string_view>

namespace relsql {

// The length of the valid UTF-8 sequence of two or more bytes at the start
// of s, or 0.
std::size_t utf8_sequence(std::string_view s);

}  // namespace relsql
