#include "sqlgen/dialect.h"

#include <gtest/gtest.h>

#include <string>

namespace relsql {
namespace {

TEST(Dialect, NamesAreQuotedPartByPartWhereTheEngineNeedsIt) {
  struct {
    const char* dialect;
    const char* name;
    const char* written;
  } cases[] = {
      {"oracle", "SP.S#", "SP.S#"},           // the default never quotes
      {"postgresql", "SP.S#", "SP.\"S#\""},   // "#" in a part
      {"mysql", "SP.S#", "SP.`S#`"},
      {"standard", "1X", "\"1X\""},           // a leading digit
      {"duckdb", "R1.2B", "R1.\"2B\""},
      {"sqlite", "100", "100"},               // numbers stay literals
      {"sqlite", "1.5", "1.5"},
      {"standard", ".5", ".5"},
      {"postgresql", "Order", "\"Order\""},   // reserved, in any case
      {"postgresql", "S.select", "S.\"select\""},
      {"postgresql", "KEY", "KEY"},           // reserved in some engines only
      {"mysql", "KEY", "`KEY`"},
      {"sqlite", "KEY", "\"KEY\""},
      {"standard", "VALUE", "\"VALUE\""},
      {"postgresql", "VALUE", "VALUE"},
      {"duckdb", "Qualify", "\"Qualify\""},
      {"mysql", "int8", "`int8`"},            // ending in a digit
      {"mysql", "INT9", "INT9"},
      {"standard", "AXS", "AXS"},             // the length and ends of ABS
      {"standard", "SELECTS", "SELECTS"},     // longer or shorter than a word
      {"standard", "SELEC", "SELEC"},
      {"postgresql", "LOCALTIMESTAMPSX", "LOCALTIMESTAMPSX"},
      {"standard", "ABCDEFGHIJKLMNOPQ", "ABCDEFGHIJKLMNOPQ"},  // longer than any word
      {"mysql", "LOCALTIMESTAMPSXY", "LOCALTIMESTAMPSXY"},
      {"standard", "SNAME", "SNAME"},         // plain identifiers stay
      {"postgresql", "ORDERS", "ORDERS"},
      {"postgresql", "A.", "\"A.\""},         // a name with an empty part is one name
      {"postgresql", ".x#", "\".x#\""},
      {"mysql", "A..B", "`A..B`"},
  };
  for (const auto& c : cases) {
    const sql_dialect* d = find_dialect(c.dialect);
    ASSERT_NE(d, nullptr) << c.dialect;
    std::string written = "x ";  // appended to, not replaced
    append_sql_identifier(written, c.name, *d);
    EXPECT_EQ(written, "x " + std::string(c.written)) << c.dialect << ' ' << c.name;
    identifier_writer writer(*d);
    for (int time : {1, 2}) {  // written, then found
      std::string again = "x ";
      writer.append(again, c.name);
      EXPECT_EQ(again, written) << c.dialect << ' ' << c.name << " time " << time;
    }
  }
}

// More names than the writer has slots, each met several times among the
// others: a name whose slot another name took is written afresh.
TEST(Dialect, TheIdentifierWriterWritesEveryNameAsItStands) {
  const sql_dialect& d = *find_dialect("postgresql");
  identifier_writer writer(d);
  for (int round = 0; round < 3; ++round) {
    for (int k = 0; k < 3000; ++k) {
      const char* stems[] = {"S", "P#", "SP.S", "X1."};
      std::string name = k % 100 == 0 ? "ORDER" : stems[k % 4] + std::to_string(k);
      std::string expected, written;
      append_sql_identifier(expected, name, d);
      writer.append(written, name);
      ASSERT_EQ(written, expected) << name << " in round " << round;
    }
  }
}

TEST(Dialect, WhereOnlyANameCanStandNumbersAndDottedAliasesAreNames) {
  struct {
    const char* dialect;
    name_place place;
    const char* written;  // as append_sql_identifier wrote it
    const char* again;    // as written_as writes it there; "" for unchanged
  } cases[] = {
      {"oracle", name_place::name, "2", ""},  // the default never quotes
      {"postgresql", name_place::name, "2", "\"2\""},
      {"mysql", name_place::name, "1.5", "`1`.`5`"},  // a qualified name
      {"sqlite", name_place::name, ".5", "\".5\""},  // an empty part: one name
      {"sqlite", name_place::name, "S.\"S#\"", ""},
      {"standard", name_place::alias, "2", "\"2\""},
      {"standard", name_place::alias, "1.5", "\"1.5\""},  // an alias is one name
      {"duckdb", name_place::alias, "X.\"S#\"", "\"X.S#\""},
      {"duckdb", name_place::alias, "N", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(written_as(c.written, c.place, *find_dialect(c.dialect)), c.again) << c.dialect << ' ' << c.written;
}

TEST(Dialect, TheLastPartOfANameStartsAfterItsLastDotOutsideQuotes) {
  EXPECT_EQ(last_part_start("CITY"), 0u);
  EXPECT_EQ(last_part_start("S.CITY"), 2u);
  EXPECT_EQ(last_part_start("A.B.C"), 4u);
  EXPECT_EQ(last_part_start("S.\"S#\""), 2u);
  EXPECT_EQ(last_part_start("\"A.\""), 0u);
  EXPECT_EQ(last_part_start("X.`1.5`"), 2u);
}

TEST(Dialect, NamesAndDefault) {
  EXPECT_EQ(dialect_names(), "oracle, standard, postgresql, sqlite, mysql, duckdb");
  EXPECT_EQ(default_dialect().name, "oracle");
  EXPECT_EQ(find_dialect("Oracle"), nullptr);
  EXPECT_EQ(find_dialect(""), nullptr);
}

}  // namespace
}  // namespace relsql
