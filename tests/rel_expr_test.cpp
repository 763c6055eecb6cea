#include "sqlgen/rel_expr.h"

#include <gtest/gtest.h>

namespace relsql {
namespace {

rel_expr with_fields(std::vector<std::string> names) {
  rel_expr v;
  v.fields = std::move(names);
  return v;
}

TEST(Mergefields, AppendsTheSecondListsNewNames) {
  rel_expr out = with_fields({"S#", "SNAME"});
  mergefields(out, with_fields({"S#", "CITY"}));
  EXPECT_EQ(out.fields, (std::vector<std::string>{"S#", "SNAME", "CITY"}));
}

TEST(Mergefields, AnEmptyListOnEitherSideKeepsTheFirst) {
  rel_expr out = with_fields({"A"});
  mergefields(out, with_fields({}));
  EXPECT_EQ(out.fields, std::vector<std::string>{"A"});
  rel_expr empty = with_fields({});
  mergefields(empty, with_fields({"B"}));
  EXPECT_TRUE(empty.fields.empty());
}

TEST(Mergefields, ComparesWholeNamesAndKeepsDuplicatesOfTheFirst) {
  rel_expr out = with_fields({"S.S#", "A", "A"});
  mergefields(out, with_fields({"S#", "B", "B", "A"}));
  EXPECT_EQ(out.fields, (std::vector<std::string>{"S.S#", "A", "A", "S#", "B"}));
}

TEST(Fldonly, KeepsThePartAfterTheLastDot) {
  EXPECT_EQ(fldonly("S.CITY"), "CITY");
  EXPECT_EQ(fldonly("A.B.C"), "C");
  EXPECT_EQ(fldonly("CITY"), "CITY");
  EXPECT_EQ(fldonly("A."), "");
}

}  // namespace
}  // namespace relsql
