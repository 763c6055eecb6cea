// The list of productions against the numbered productions of grammar.y:
// the same numbers for the same left-hand symbols, in the same order. (The
// build checks the list against bison's rules; the numbers exist only in
// grammar.y's comments, so they are read from there.)
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

struct numbered {
  int number;
  std::string lhs;
  bool operator==(const numbered&) const = default;
};

std::ostream& operator<<(std::ostream& os, const numbered& p) { return os << p.number << ' ' << p.lhs; }

// Each alternative of grammar.y: "lhs : ... /* N */" or "| ... /* N */".
std::vector<numbered> grammar_productions() {
  std::ifstream grammar(RELSQL_GRAMMAR);
  std::vector<numbered> found;
  std::string line, lhs;
  const std::regex first(R"(^(\w+)\s*:)"), number(R"(/\*\s*(\d+)\s*\*/\s*$)");
  std::smatch m;
  while (std::getline(grammar, line)) {
    if (std::regex_search(line, m, first)) lhs = m[1];
    if (std::regex_search(line, m, number)) found.push_back({std::stoi(m[1]), lhs});
  }
  return found;
}

const std::vector<numbered> list = {
#define PRODUCTION(n, lhs, name, ...) {n, #lhs},
#include "sqlgen/productions.def"
#undef PRODUCTION
};

TEST(Productions, ListHasTheNumbersOfTheGrammar) {
  std::vector<numbered> grammar = grammar_productions();
  ASSERT_FALSE(grammar.empty()) << "no numbered production in " << RELSQL_GRAMMAR;
  EXPECT_EQ(list, grammar);
}

}  // namespace
