// The scanner: turns the input into tokens of the statement language and
// copies comments to the output as it meets them.
#pragma once

#include <string>
#include <string_view>

#include "parser/grammar_tables.h"

#include "output/output.h"
#include "report/diagnostics.h"
#include "scanner/input.h"

namespace relsql {

// The keyword token of a word, or IDENT. Keywords are all upper or all
// lower case; the length picks the few candidates.
constexpr int keyword_or_identifier(std::string_view w) {
  using namespace grammar;
  auto is = [w](std::string_view upper, std::string_view lower) { return w == upper || w == lower; };
  switch (w.size()) {
    case 3: return is("AND", "and") ? AND : IDENT;
    case 4: return is("REST", "rest") ? REST : is("JOIN", "join") ? JOIN : IDENT;
    case 5:
      return is("WHERE", "where")   ? WHERE
             : is("UNION", "union") ? UNION
             : is("MINUS", "minus") ? MINUS
             : is("TIMES", "times") ? TIMES
                                    : IDENT;
    case 8: return is("DIVIDEBY", "divideby") ? DIVIDEBY : IDENT;
    case 9: return is("INTERSECT", "intersect") ? INTERSECT : IDENT;
    default: return IDENT;
  }
}

class Scanner {
 public:
  Scanner(Input& in, Output& out, Diagnostics* diagnostics = nullptr)
      : yyin(in), out_(out), diagnostics_(diagnostics) {}

  // The next token code; 0, the end marker, at ";", at a NUL byte and at the
  // end of input.
  int yylex();

  // Whether the last end marker was the end of the input (not ";" or NUL).
  bool at_end_of_input() const { return at_end_; }

  // The text of the token last returned (for IDENT, the identifier), valid
  // until the next yylex: a view of the input where the token lies in one
  // refill, else of a copy.
  std::string_view yytext;
  Input& yyin;

 private:
  int next();
  int peek();
  int identifier(const char* p, const char* end);
  void read_spanning_identifier();
  const char* start_token();
  int other_token();
  void comment();

  Output& out_;
  Diagnostics* diagnostics_;
  bool at_end_ = false;
  std::string spanning_;  // an identifier that runs on into the next refill
};

}  // namespace relsql
