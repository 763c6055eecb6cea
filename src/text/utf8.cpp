/*
 * Takes the length from the lead byte, then checks that the later bytes are there and fit it.
 */
#include "text/utf8.h"

#include "text/lexical.h"

namespace relsql {

// s must hold at least one byte, as its first is read before any test of the size.
std::size_t utf8_sequence(std::string_view s) {
  unsigned char lead = static_cast<unsigned char>(s[0]);
  std::size_t n = lexical::utf8_length(lead);
  if (n == 0 || s.size() < n) return 0;
  // No overlong form, no surrogate, nothing above U+10FFFF.
  unsigned char second = static_cast<unsigned char>(s[1]);
  // For example, ED A0 80 would be the surrogate U+D800: its length and its continuation bytes
  // fit, and only this test rejects it.
  if ((lead == 0xe0 && second < 0xa0) || (lead == 0xed && second > 0x9f) || (lead == 0xf0 && second < 0x90) ||
      (lead == 0xf4 && second > 0x8f))
    return 0;
  for (std::size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(s[k]) & 0xc0) != 0x80) return 0;
  return n;
}

}  // namespace relsql
