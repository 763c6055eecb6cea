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
  mergefields(out, with_fields({"S#", "CITY"}));
  EXPECT_EQ(out.fields.names(), (std::vector<std::string>{"S#", "SNAME", "CITY"}));
}

TEST(Mergefields, AnEmptyListOnEitherSideKeepsTheFirst) {
  rel_expr out = with_fields({"A"});
  mergefields(out, with_fields({}));
  EXPECT_EQ(out.fields.names(), std::vector<std::string>{"A"});
  rel_expr empty = with_fields({});
  mergefields(empty, with_fields({"B"}));
  EXPECT_TRUE(empty.fields.empty());
}

TEST(Mergefields, ComparesWholeNamesAndKeepsDuplicatesOfTheFirst) {
  rel_expr out = with_fields({"S.S#", "A", "A"});
  mergefields(out, with_fields({"S#", "B", "B", "A"}));
  EXPECT_EQ(out.fields.names(), (std::vector<std::string>{"S.S#", "A", "A", "S#", "B"}));
}

// Lists long enough to be indexed: the result must be what a plain search
// gives, also for names added during the merge and for duplicates.
TEST(Mergefields, LongListsMergeAsShortOnesDo) {
  std::vector<std::string> first, second;
  for (int i = 0; i < 60; ++i) first.push_back(std::string("f").append(std::to_string(i % 45)));
  for (int i = 0; i < 80; ++i) second.push_back(std::string("f").append(std::to_string((i * 7) % 100)));
  std::vector<std::string> expected = first;
  for (const std::string& name : second)
    if (std::find(expected.begin(), expected.end(), name) == expected.end()) expected.push_back(name);
  for (std::size_t head = 0; head <= 20; head += 4) {  // the first list from 0 to 20 names long
    rel_expr out = with_fields({first.begin(), first.begin() + static_cast<std::ptrdiff_t>(head)});
    std::vector<std::string> want(first.begin(), first.begin() + static_cast<std::ptrdiff_t>(head));
    for (const std::string& name : second)
      if (head > 0 && std::find(want.begin(), want.end(), name) == want.end()) want.push_back(name);
    mergefields(out, with_fields(second));
    EXPECT_EQ(out.fields.names(), want) << head;
  }
  rel_expr out = with_fields(first);
  mergefields(out, with_fields(second));
  EXPECT_EQ(out.fields.names(), expected);
  EXPECT_TRUE(out.fields.contains("f99"));
  EXPECT_FALSE(out.fields.contains("f100"));
}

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
      case 7: text.swap(other); model.swap(other_model); break;
    }
    ASSERT_EQ(text.view(), model) << "step " << step;
    ASSERT_EQ(text.size(), model.size());
    if (model.size() > 100000) { text.clear(); model.clear(); }
  }
}

TEST(JoinTexts, GivesTheSameTextWhicheverSideIsLonger) {
  for (auto [left, right] : {std::pair{"ab", "cdefgh"}, {"abcdef", "gh"}, {"", "x"}, {"x", ""}}) {
    sql_text l, r;
    l.append(left);
    r.prepend(right);
    join_texts(l, r, " UNION ", "(");
    EXPECT_EQ(l.view(), std::string(left) + " UNION (" + right);
  }
}

}  // namespace
}  // namespace relsql
