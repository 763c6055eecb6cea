#include "sqlgen/dialect.h"

#include <gtest/gtest.h>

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
      {"standard", "SNAME", "SNAME"},         // plain identifiers stay
      {"postgresql", "ORDERS", "ORDERS"},
      {"postgresql", "A.", "A."},             // empty parts stay as they are
      {"postgresql", ".x#", ".\"x#\""},
  };
  for (const auto& c : cases) {
    const sql_dialect* d = find_dialect(c.dialect);
    ASSERT_NE(d, nullptr) << c.dialect;
    std::string written = "x ";  // appended to, not replaced
    append_sql_identifier(written, c.name, *d);
    EXPECT_EQ(written, "x " + std::string(c.written)) << c.dialect << ' ' << c.name;
  }
}

TEST(Dialect, NamesAndDefault) {
  EXPECT_EQ(dialect_names(), "oracle, standard, postgresql, sqlite, mysql, duckdb");
  EXPECT_EQ(default_dialect().name, "oracle");
  EXPECT_EQ(find_dialect("Oracle"), nullptr);
  EXPECT_EQ(find_dialect(""), nullptr);
}

}  // namespace
}  // namespace relsql
