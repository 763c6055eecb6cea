/*
 * Breaks lines in place by searching back from the width limit, then forward if that finds
 * nothing.
 */
#include "output/wrap.h"

#include <string_view>

namespace relsql {

void word_wrap(std::span<char> chars, std::size_t width) {
  std::string_view text(chars.data(), chars.size());
  for (std::size_t start = 0; text.size() - start >= width;) {
    // With start 0 and width 80 the search begins at 79, so a break found here leaves at most 79
    // characters.
    std::size_t at = start + width - 1;
    while (at > start && !(text[at] == ' ' && text[at - 1] != ' ')) --at;
    if (at == start) {  // no segment but the first fits: break after it
      at = text.find_first_not_of(' ', start);
      at = at == std::string_view::npos ? at : text.find(' ', at);
      if (at == std::string_view::npos) break;
    }
    chars[at] = '\n';
    start = at + 1;
  }
}

}  // namespace relsql
