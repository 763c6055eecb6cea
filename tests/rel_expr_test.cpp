/*
 * Checks the field lists and SQL text buffers that translated expressions are built from. Merged
 * field lists are compared with fixed results and then, over random merge trees, with a simple
 * eager merge. The text buffer goes through random edits beside a std::string that receives the
 * same ones, and the two must agree after each step. Both random tests use fixed seeds, so a
 * failing round or step number can be reached again by rerunning.
 */
#include "sqlgen/rel_expr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace relsql {
namespace {

rel_expr with_fields(const std::vector<std::string>& names) {
  rel_expr v;
  for (const std::string& name : names) v.fields.push_back(name);
  return v;
}

TEST(Mergefields, AppendsTheSecondListsNewNames) {
  rel_expr out = with_fields({"S#", "SNAME"});
  rel_expr second = with_fields({"S#", "CITY"});
  mergefields(out, second);
  EXPECT_EQ(out.fields.names(), (std::vector<std::string>{"S#", "SNAME", "CITY"}));
}

// An empty first list stays empty even when the second has names: {} merged with {"B"} gives {},
// not {"B"}. This is where the merge differs from a plain union.
TEST(Mergefields, AnEmptyListOnEitherSideKeepsTheFirst) {
  rel_expr out = with_fields({"A"});
  rel_expr second = with_fields({});
  mergefields(out, second);
  EXPECT_EQ(out.fields.names(), std::vector<std::string>{"A"});
  rel_expr empty = with_fields({});
  rel_expr second_of_empty = with_fields({"B"});
  mergefields(empty, second_of_empty);
  EXPECT_TRUE(empty.fields.empty());
}

// "S.S#" and "S#" count as different names because the qualifier is part of the comparison. The
// second B is dropped since the first one has already joined the result, while the doubled A was
// in the first list and stays.
TEST(Mergefields, ComparesWholeNamesAndKeepsDuplicatesOfTheFirst) {
  rel_expr out = with_fields({"S.S#", "A", "A"});
  rel_expr second = with_fields({"S#", "B", "B", "A"});
  mergefields(out, second);
  EXPECT_EQ(out.fields.names(), (std::vector<std::string>{"S.S#", "A", "A", "S#", "B"}));
}

// Merges are worked out only when the names are read; chained and nested
// merges must give what merging at once gives. The reference merges plain
// lists as each step happens.
std::vector<std::string> merged(std::vector<std::string> out, const std::vector<std::string>& b) {
  // Without this return an empty first list would take over all of b. The loop below searches the
  // growing result, so repeats within b are dropped too.
  if (out.empty() || b.empty()) return out;
  for (const std::string& name : b)
    if (std::find(out.begin(), out.end(), name) == out.end()) out.push_back(name);
  return out;
}

TEST(Mergefields, ChainedAndNestedMergesGiveWhatMergingAtOnceGives) {
  std::mt19937 random(3);
  for (int round = 0; round < 300; ++round) {
    // A random expression tree of merges over short lists of few names.
    std::vector<rel_expr> values;
    // reference[i] is the expected list for values[i]; every merge and erase is done to both
    // vectors to keep them in step.
    std::vector<std::vector<std::string>> reference;
    for (int leaf = 0; leaf < 12; ++leaf) {
      std::vector<std::string> names;
      // The length, 0 to 3, is drawn once, and names come from a to f, so empty lists and repeated
      // names turn up often.
      for (std::size_t i = random() % 4; i > 0; --i) names.push_back(std::string(1, static_cast<char>('a' + random() % 6)));
      values.push_back(with_fields(names));
      reference.push_back(names);
    }
    while (values.size() > 1) {
      // The index stops at size - 2 so that i + 1 exists. Merging random neighbours gives trees of
      // varied shape while the leaves keep their order.
      std::size_t i = random() % (values.size() - 1);  // merge values i+1 into i
      mergefields(values[i], values[i + 1]);
      reference[i] = merged(reference[i], reference[i + 1]);
      // The second operand is destroyed here, before any names are read, so a merge still to be
      // worked out must not depend on that object.
      values.erase(values.begin() + static_cast<std::ptrdiff_t>(i) + 1);
      reference.erase(reference.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    }
    ASSERT_EQ(values[0].fields.names(), reference[0]) << "round " << round;
  }
}

// A name without a dot comes back whole, and one ending in a dot gives an empty part.
TEST(Fldonly, KeepsThePartAfterTheLastDot) {
  EXPECT_EQ(fldonly("S.CITY"), "CITY");
  EXPECT_EQ(fldonly("A.B.C"), "C");
  EXPECT_EQ(fldonly("CITY"), "CITY");
  EXPECT_EQ(fldonly("A."), "");
}

// sql_text against a plain string doing the same edits: random appends,
// prepends, cuts and conversions, long enough to grow both ends many times.
TEST(SqlText, EditsAsAPlainStringWould) {
  std::mt19937 random(7);
  sql_text text, other;
  std::string model, other_model;
  for (int step = 0; step < 20000; ++step) {
    std::string part(random() % 40, static_cast<char>('a' + random() % 26));
    switch (random() % 8) {
      case 0: case 1: text.append(part, "|"); model += part + "|"; break;
      case 2: case 3: text.prepend("<", part); model = "<" + part + model; break;
      case 4: text.enclose(part, ">"); model = part + model + ">"; break;
      case 5:
        if (!model.empty()) {
          // The cut is half open and may be empty: with size 5 and begin 3, end is 3, 4 or 5. The
          // check for an empty model avoids a remainder by zero.
          std::size_t begin = random() % model.size(), end = begin + random() % (model.size() - begin + 1);
          text.keep(begin, end);
          model = model.substr(begin, end - begin);
        }
        break;
      case 6:
        if (!model.empty()) {
          text.chars().front() = '#';
          model.front() = '#';
        }
        break;
      // Edits made before a swap stay in the other buffer and are compared only once a later swap
      // brings it back.
      case 7: text.swap(other); model.swap(other_model); break;
    }
    ASSERT_EQ(text.view(), model) << "step " << step;
    ASSERT_EQ(text.size(), model.size());
    // Clearing bounds the cost of comparing the whole text at each step, and also makes later
    // edits start from a cleared buffer.
    if (model.size() > 100000) { text.clear(); model.clear(); }
  }
}

TEST(JoinTexts, GivesTheSameTextWhicheverSideIsLonger) {
  for (auto [left, right] : {std::pair{"ab", "cdefgh"}, {"abcdef", "gh"}, {"", "x"}, {"x", ""}}) {
    sql_text l, r;
    l.append(left);
    r.prepend(right);
    // The result is read from l whichever side was longer: "ab" and "cdefgh" give "ab UNION
    // (cdefgh". The last two pairs cover an empty side, where the separator is still written.
    join_texts(l, r, " UNION ", "(");
    EXPECT_EQ(l.view(), std::string(left) + " UNION (" + right);
  }
}

}  // namespace
}  // namespace relsql
