#include "parser/engine.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "translate_helper.h"

namespace {

// Heap blocks larger than this are counted while they are live (below).
constexpr std::size_t large_block = 2 * relsql::Parser::kept_capacity;
std::size_t large_block_bytes = 0;

void count_block(void* p, bool allocated) {
  std::size_t usable = malloc_usable_size(p);
  if (usable <= large_block) return;
  if (allocated)
    large_block_bytes += usable;
  else
    large_block_bytes -= usable;
}

}  // namespace

// This test program's operator new and delete: the library's, counting the
// large blocks.
void* operator new(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  count_block(p, true);
  return p;
}
void operator delete(void* p) noexcept {
  if (p == nullptr) return;
  count_block(p, false);
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

namespace message = relsql::message;

const std::string header = "\n set echo on\n";

std::string nested(std::size_t depth) {
  return std::string(depth, '(') + "S" + std::string(depth, ')') + ";";
}

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// n brackets need n + 3 entries at the deepest point: the start state, the
// n brackets, the name reduced to a rel, and the first closing bracket.
TEST(Engine, DeepestNestingThatFitsTranslates) {
  std::string out = translate_text(nested(relsql::Parser::max_depth - 3));
  EXPECT_EQ(count(out, "/*"), 1u);  // only the report after the last statement
  EXPECT_NE(out.find("(  S  )"), std::string::npos);
}

TEST(Engine, OneLevelMoreOverflowsAtTheFirstClosingBracket) {
  std::size_t depth = relsql::Parser::max_depth - 2;
  std::string out = translate_text(nested(depth));
  ASSERT_EQ(out.rfind(header + report(message::stack_overflow, ")"), 0), 0u);
  // The parses after it meet the remaining brackets one by one.
  EXPECT_EQ(count(out, report(message::syntax_error, ")")), depth - 1);
  EXPECT_EQ(count(out, std::string(message::stack_overflow)), 1u);
  EXPECT_TRUE(out.ends_with(")<- */\n" + report(message::syntax_error, ";") + report(message::syntax_error, "")));
}

TEST(Engine, StacksKeepTheirSizeFromStatementToStatement) {
  std::string deep = nested(relsql::Parser::max_depth - 3);
  std::string out = translate_text(deep + deep + "S;");
  EXPECT_EQ(count(out, "overflow"), 0u);
  EXPECT_TRUE(out.ends_with("\n S ;\n\n" + report(message::syntax_error, "")));
}

// A statement whose values grew long leaves no large buffer in the stack
// for the statements after it. Nested divisions make hundreds of thousands
// of characters of SQL from 200 of input; a bracket too many then abandons
// the statement, so that the script holds none of it. The next line is
// read once the parses after it have emptied the stack.
TEST(Engine, ALongStatementLeavesNoLargeBuffer) {
  std::string division = "(A,B): R DIVIDEBY (Z): T";
  for (int i = 0; i < 10; ++i) division = "(" + division + ") DIVIDEBY (Z): T";
  std::vector<std::string> lines = {division + ");\n", "S;\n"};
  std::size_t next = 0, held = 0;
  std::string sql, diagnostics;
  {
    relsql::Input in([&](std::string& line) {
      if (next == lines.size()) return false;
      if (next == 1) held = large_block_bytes;
      line = lines[next++];
      return true;
    });
    relsql::Output out(sql), err(diagnostics);
    relsql::translate(in, out, err);
  }
  EXPECT_EQ(next, 2u);
  EXPECT_EQ(held, 0u);
  EXPECT_EQ(sql, header + report(message::syntax_error, ")") + report(message::syntax_error, ";") +
                     "\n S ;\n\n" + report(message::syntax_error, ""));
}

// So does a statement abandoned at the token right after a long name,
// before any step has read the name: once the next statement is read, the
// stack holds no more than after one abandoned later, when a step had made
// the name a rel (the input keeps its own buffer of the line either way).
TEST(Engine, AStatementAbandonedRightAfterALongNameLeavesNoLargeBuffer) {
  auto held_after = [](std::string first) {
    std::vector<std::string> lines = {std::move(first), "S;\n", "T;\n"};
    std::size_t next = 0, held = 0;
    std::string sql, diagnostics;
    relsql::Input in([&](std::string& line) {
      if (next == lines.size()) return false;
      if (next == 2) held = large_block_bytes;
      line.swap(lines[next++]);
      return true;
    });
    relsql::Output out(sql), err(diagnostics);
    relsql::translate(in, out, err);
    return held;
  };
  std::string name(4 * relsql::Parser::kept_capacity, 'n');
  std::size_t after_a_step = held_after(name + " x y;\n");
  for (const char* rest : {" (;\n", " =;\n", " 'a';\n"})
    EXPECT_LT(held_after(name + rest), after_a_step + name.size() / 2) << rest;
}

TEST(Engine, TooLongTextAbandonsTheStatementOnly) {
  std::string name(relsql::Parser::max_text + 1, 'n');
  EXPECT_EQ(translate_text(name + " x; T;"), header + report(message::text_too_long, "x") +
                                                report(message::syntax_error, ";") + "\n T ;\n\n" +
                                                report(message::syntax_error, ""));
  // A name whose rel text (two blanks more) passes the cap is refused too.
  std::string just(relsql::Parser::max_text - 1, 'n');
  EXPECT_EQ(translate_text(just + ";"), header + report(message::text_too_long, ";") + report(message::syntax_error, ""));
}

// A flattened product's text is written only when read; the cap counts it
// as it will be: "Select distinct a,b from " N " cross join S" has 38
// characters besides the name N.
TEST(Engine, TheCapCountsAFlattenedProductsText) {
  std::string name(relsql::Parser::max_text - 38, 'n');
  EXPECT_EQ(translate_text("(a): " + name + " TIMES (b): S;"),
            header + "\nSelect distinct a,b from\n" + name + "\ncross join S;\n\n" + report(message::syntax_error, ""));
  EXPECT_EQ(translate_text("(a): " + name + "n TIMES (b): S;"),
            header + report(message::text_too_long, ";") + report(message::syntax_error, ""));
}

TEST(Engine, NoticeOfALoneFieldListPrecedesTheErrorReport) {
  EXPECT_EQ(translate_text("((A):) UNION;"),
            header + std::string(message::lone_field_list) + report(message::syntax_error, ";") +
                report(message::syntax_error, ""));
}

}  // namespace
