#include "scanner/scanner.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "report/messages.h"
#include "scanner/tokens.h"
#include "text/lexical.h"

namespace relsql {
namespace {

using namespace grammar;

// Scans input up to the first end marker; each token is written as its code
// and, for identifiers and character tokens, its text.
std::string tokens(std::string_view input) {
  std::string comments;
  Input in(input);
  Output out(comments);
  Scanner scanner(in, out);
  std::string result;
  for (int t; (t = scanner.yylex()) != YYEOF;) {
    if (!result.empty()) result += ' ';
    switch (t) {
      case IDENT: result.append("IDENT:").append(scanner.yytext); break;
      case REST: result += "REST"; break;
      case WHERE: result += "WHERE"; break;
      case AND: result += "AND"; break;
      case LBR: result += "LBR"; break;
      case RBR: result += "RBR"; break;
      case RBR_COLON: result += "RBR_COLON"; break;
      case DIVIDEBY: result += "DIVIDEBY"; break;
      case UNION: result += "UNION"; break;
      case INTERSECT: result += "INTERSECT"; break;
      case MINUS: result += "MINUS"; break;
      case TIMES: result += "TIMES"; break;
      case JOIN: result += "JOIN"; break;
      case EQ: result += "EQ"; break;
      case NE: result += "NE"; break;
      case LT: result += "LT"; break;
      case LE: result += "LE"; break;
      case GT: result += "GT"; break;
      case GE: result += "GE"; break;
      default: result += "CHAR:" + std::to_string(t); break;
    }
  }
  return result;
}

TEST(Scanner, TokenTable) {
  struct {
    const char* input;
    const char* expected;
  } cases[] = {
      {"REST rest Rest", "REST REST IDENT:Rest"},
      {"WHERE where Where WHEREX", "WHERE WHERE IDENT:Where IDENT:WHEREX"},
      {"AND and ANDY", "AND AND IDENT:ANDY"},
      {"UNION union Union", "UNION UNION IDENT:Union"},
      {"INTERSECT intersect MINUS minus TIMES times", "INTERSECT INTERSECT MINUS MINUS TIMES TIMES"},
      {"JOIN join JOINED DIVIDEBY divideby DivideBy", "JOIN JOIN IDENT:JOINED DIVIDEBY DIVIDEBY IDENT:DivideBy"},
      {"S# SP.S# #S", "IDENT:S# IDENT:SP.S# CHAR:35 IDENT:S"},
      {"1.5 R1 S.CITY .x", "IDENT:1.5 IDENT:R1 IDENT:S.CITY IDENT:.x"},
      {"x_y a-b", "IDENT:x CHAR:95 IDENT:y IDENT:a CHAR:45 IDENT:b"},
      {"where(", "WHERE LBR"},
      {"a<>b a< >b", "IDENT:a NE IDENT:b IDENT:a LT GT IDENT:b"},
      {"<= >= < > =", "LE GE LT GT EQ"},
      {"): ) : ]:", "RBR_COLON RBR CHAR:58 RBR CHAR:58"},
      {"( [ ) ]", "LBR LBR RBR RBR"},
      {"'Sales' ,", "CHAR:39 IDENT:Sales CHAR:39 CHAR:44"},
      {"a\tb\r\nc", "IDENT:a IDENT:b IDENT:c"},
      {"a\vb\fc", "IDENT:a CHAR:11 IDENT:b CHAR:12 IDENT:c"},
      {"! * / % { \x80 \xff", "CHAR:33 CHAR:42 CHAR:47 CHAR:37 CHAR:123 CHAR:128 CHAR:255"},
      {"a /* x */ b", "IDENT:a IDENT:b"},
      {"a;b", "IDENT:a"},
  };
  for (const auto& c : cases) EXPECT_EQ(tokens(c.input), c.expected) << c.input;
}

// A refill takes at most 8192 bytes, so after 8191 blanks a token's first
// character ends the refill and its second one comes with the next.
TEST(Scanner, TokensOfTwoCharactersGoOnInTheNextRefill) {
  std::string blanks(8191, ' ');
  EXPECT_EQ(tokens(blanks + "): S"), "RBR_COLON IDENT:S");
  EXPECT_EQ(tokens(blanks + ")S"), "RBR IDENT:S");
  EXPECT_EQ(tokens(blanks + "<>S"), "NE IDENT:S");
  EXPECT_EQ(tokens(blanks + ">=S"), "GE IDENT:S");
  EXPECT_EQ(tokens(blanks + "SP.S# x"), "IDENT:SP.S# IDENT:x");
}

TEST(Scanner, NulIsTheEndMarker) { EXPECT_EQ(tokens(std::string_view("a\0b", 3)), "IDENT:a"); }

TEST(Scanner, IdentifiersHaveNoLengthLimit) {
  std::string name(100000, 'n');
  EXPECT_EQ(tokens(name + " x"), "IDENT:" + name + " IDENT:x");
}

TEST(Scanner, TokenTextIsKeptForErrorReports) {
  std::string comments;
  Input in(std::string_view("):  <>"));
  Output out(comments);
  Scanner scanner(in, out);
  scanner.yylex();
  EXPECT_EQ(scanner.yytext, "):");
  scanner.yylex();
  EXPECT_EQ(scanner.yytext, "<>");
  EXPECT_EQ(scanner.yylex(), YYEOF);
  EXPECT_EQ(scanner.yytext, "");
}

// After ";" nothing more is read, so the end of input is seen only by the
// next statement's scan; an identifier needs one character of lookahead.
TEST(Scanner, ReadsNoFurtherThanTheStatementEnd) {
  std::string comments;
  Input in(std::string_view("S;"));
  Output out(comments);
  Scanner scanner(in, out);
  EXPECT_EQ(scanner.yylex(), IDENT);
  EXPECT_EQ(scanner.yylex(), YYEOF);
  EXPECT_FALSE(in.eof());
  EXPECT_EQ(scanner.yylex(), YYEOF);
  EXPECT_TRUE(in.eof());
}

// Each token of the input up to the first end marker, with its position.
std::string positions(Input& in) {
  std::string comments;
  Output out(comments);
  Scanner scanner(in, out);
  std::string result;
  while (scanner.yylex() != YYEOF) {
    source_position at = in.token_position();
    if (!result.empty()) result += ' ';
    result += std::string(scanner.yytext) + "@" + std::string(at.file) + ":" + std::to_string(at.line) + ":" +
              std::to_string(at.column);
  }
  return result;
}

TEST(Scanner, TokensKnowTheirLineAndColumn) {
  struct {
    const char* input;
    const char* expected;
  } cases[] = {
      {"S\n  TIMES\n\nR", "S@<stdin>:1:1 TIMES@<stdin>:2:3 R@<stdin>:4:1"},
      {"a\tb", "a@<stdin>:1:1 b@<stdin>:1:3"},                       // a tab is one column
      {"S\r\nT", "S@<stdin>:1:1 T@<stdin>:2:1"},                     // CR LF ends a line
      {"\xc3\xa9 x", "\xc3@<stdin>:1:1 \xa9@<stdin>:1:2 x@<stdin>:1:3"},  // a UTF-8 sequence is one column
      {"/* a\nbc */ S", "S@<stdin>:2:7"},                            // lines inside comments count
      {"(A):", "(@<stdin>:1:1 A@<stdin>:1:2 ):@<stdin>:1:3"},
  };
  for (const auto& c : cases) {
    Input in{std::string_view(c.input)};
    EXPECT_EQ(positions(in), c.expected) << c.input;
  }
}

// A long stretch before a token has every line counted: lines of every
// length, and a run of line feeds longer than a count per lane of a block
// of bytes can hold.
TEST(Scanner, LongStretchesHaveEveryLineCounted) {
  std::string text = "/*";
  long line = 1;
  for (int k = 0; k < 3000; ++k, ++line) text += std::string(k % 37, 'x') + "\xc3\xa9\n";
  text += std::string(5000, '\n');
  line += 5000;
  text += "\xc3\xa9*/ S";
  Input in{std::string_view(text)};
  EXPECT_EQ(positions(in), "S@<stdin>:" + std::to_string(line) + ":5");
}

// Several files are one input, but each has lines of its own; a token that
// starts in a file lies in it, and so does one that begins a large input's
// later block.
TEST(Scanner, PositionsRestartInEachFile) {
  std::string dir = ::testing::TempDir();
  std::string a = dir + "/positions_a.ra", b = dir + "/positions_b.ra";
  std::string big = std::string(100000, ' ') + "\nX";
  {
    std::ofstream(a) << "S\nT";
    std::ofstream(b) << "\n  U" + big;
  }
  std::string errors;
  Input in(std::vector<std::string>{a, b}, [&errors](std::string_view line) { errors += line; });
  EXPECT_EQ(positions(in), "S@" + a + ":1:1 T@" + a + ":2:1 U@" + b + ":2:3 X@" + b + ":3:1");
}

// A shell tells from the lines typed whether a statement goes on; it must
// agree with the scanner, which reads those lines later. Every text of up
// to six characters from a statement's and a comment's delimiters: the
// text is complete when the scanner meets no token after its last ";" and
// no comment is open at its end.
TEST(StatementProgress, AgreesWithTheScannerOnEveryShortText) {
  constexpr std::string_view alphabet = "S ;/*";
  std::vector<std::string> texts{""};
  for (std::size_t k = 0; k < texts.size(); ++k)
    if (texts[k].size() < 6)
      for (char c : alphabet) texts.push_back(texts[k] + c);
  for (const std::string& text : texts) {
    std::string comments;
    Input in(text);
    Output out(comments);
    Scanner scanner(in, out);
    bool pending = false;  // a token read since the last end marker
    for (;;) {
      int t = scanner.yylex();
      if (t != YYEOF) pending = true;
      else if (scanner.at_end_of_input()) break;
      else pending = false;
    }
    out.flush();
    bool open_comment = comments.find(message::eof_in_comment) != std::string::npos;
    lexical::statement_progress progress;
    progress.read(text);
    EXPECT_EQ(progress.complete(), !pending && !open_comment) << '"' << text << '"';
  }
}

}  // namespace
}  // namespace relsql
