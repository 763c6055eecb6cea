/*
 * Measures the edit distance between two words with a table of prefix distances, and picks from a
 * list the name closest to a mistyped word.
 */
#include "report/near.h"

#include <algorithm>

#include "text/lexical.h"

namespace relsql {

std::size_t edits(std::string_view a, std::string_view b) {
  constexpr std::size_t far = longest_near_word + 1;
  if (a.size() > longest_near_word || b.size() > longest_near_word) return far;
  std::size_t d[far][far];
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i)
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // d[i][j] is the distance between the first i characters of a and the first j of b.
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      // A swap costs one: FORM to FROM takes d[1][1] + 1 = 1, where substitutions alone give 2.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

std::string_view nearest_name(std::string_view word, const std::vector<std::string>& names) {
  if (word.size() < 4) return {};
  using lexical::upper_case;
  std::string wanted = upper_case(word);
  std::string_view nearest;
  // Starting at 3 with a strict comparison admits distances 0 to 2, and the earliest name wins a
  // tie.
  std::size_t best = 3;
  for (const std::string& name : names)
    if (std::size_t n = edits(wanted, upper_case(name)); n < best) {
      best = n;
      nearest = name;
    }
  return nearest;
}

}  // namespace relsql
