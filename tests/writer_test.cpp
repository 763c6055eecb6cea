// The SQL writer: the SQL it writes from operator trees, those the keyword
// language's parse builds and trees of the textbook notation's operators
// built by hand, in the plain dialects and for the default script.
#include "sqlgen/writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "relsql/relsql.h"
#include "sqlgen/dialect.h"

namespace {

struct keyword_case {
  std::string_view dialect, ra, sql;
};

// What the parse's tree gives, through the library.
std::string sql_of(std::string_view dialect, std::string_view ra) {
  auto t = relsql::translator::of_text(std::string(ra), {.dialect = dialect});
  relsql::statement_value s;
  EXPECT_TRUE(t.next(s));
  return s.sql;
}

// The values of the tree the keyword language's parse builds.
TEST(Writer, ParseFillsTheTreesValues) {
  auto t = relsql::translator::of_text("(S.CITY C, SNAME): REST(S X) WHERE STATUS >= 1.5 AND CITY <> 'Paris';",
                                       {.dialect = "sqlite"});
  relsql::statement_value s;
  ASSERT_TRUE(t.next(s));
  ASSERT_GE(s.tree.root, 0);
  const relsql::tree_node& projection = s.tree.nodes[static_cast<std::size_t>(s.tree.root)];
  ASSERT_EQ(projection.items.size(), 2u);
  EXPECT_EQ(projection.items[0].name, "S.CITY");
  EXPECT_EQ(projection.items[0].alias, "C");
  EXPECT_EQ(projection.items[1].name, "SNAME");
  EXPECT_EQ(projection.items[1].alias, "");
  const relsql::tree_node& restriction = s.tree.nodes[projection.children[0]];
  ASSERT_EQ(restriction.condition.size(), 3u);
  EXPECT_EQ(restriction.condition[0].what, relsql::tree_condition::all);
  EXPECT_EQ(restriction.condition[0].parts, 2u);
  const relsql::tree_condition &first = restriction.condition[1], &second = restriction.condition[2];
  EXPECT_EQ(first.op, relsql::tree_condition::greater_or_equal);
  EXPECT_EQ(first.right.what, relsql::tree_value::number);
  EXPECT_EQ(first.left.text, "STATUS");
  EXPECT_EQ(first.left.what, relsql::tree_value::field);
  EXPECT_EQ(second.op, relsql::tree_condition::not_equal);
  EXPECT_EQ(second.right.what, relsql::tree_value::quoted);
  EXPECT_EQ(second.right.text, "Paris");
  const relsql::tree_node& relation = s.tree.nodes[restriction.children[0]];
  EXPECT_EQ(relation.relation_name, "S");
  EXPECT_EQ(relation.alias_name, "X");
}

// The SQL a teacher writes: one SELECT for restrictions and projections
// at any depth, a flat SELECT over a product's CROSS JOIN, no DISTINCT
// where no duplicates arise, set operands bracketed only where the engine
// groups otherwise, long queries laid out a clause a line.
TEST(Writer, KeywordStatements) {
  const keyword_case cases[] = {
      {"postgresql", "(CITY): REST((S#, CITY): REST(S) WHERE STATUS > 10) WHERE CITY <> 'Paris';",
       "SELECT DISTINCT CITY FROM S WHERE STATUS > 10 AND CITY <> 'Paris'"},
      {"postgresql", "REST((S TIMES SP)) WHERE S.S# = SP.S#;", "SELECT DISTINCT * FROM S CROSS JOIN SP WHERE S.\"S#\" = SP.\"S#\""},
      {"postgresql", "(S#): S MINUS (S#): SP;", "SELECT \"S#\" FROM S EXCEPT SELECT \"S#\" FROM SP"},
      {"postgresql", "A UNION B INTERSECT C;", "SELECT * FROM A UNION SELECT * FROM B INTERSECT SELECT * FROM C"},
      {"sqlite", "A UNION B INTERSECT C;", "SELECT * FROM A UNION SELECT * FROM (SELECT * FROM B INTERSECT SELECT * FROM C) u_"},
      {"postgresql", "(A UNION B) INTERSECT C;", "(SELECT * FROM A UNION SELECT * FROM B) INTERSECT SELECT * FROM C"},
      {"sqlite", "(A UNION B) INTERSECT C;", "SELECT * FROM A UNION SELECT * FROM B INTERSECT SELECT * FROM C"},
      {"mysql", "A MINUS (B MINUS C);", "SELECT * FROM A EXCEPT (SELECT * FROM B EXCEPT SELECT * FROM C)"},
      {"duckdb", "A UNION (B UNION C);", "SELECT * FROM A UNION SELECT * FROM B UNION SELECT * FROM C"},
      {"postgresql", "REST((A UNION B)) WHERE X = 1;", "SELECT * FROM (SELECT * FROM A UNION SELECT * FROM B) t_ WHERE X = 1"},
      {"postgresql", "(X.A): ((A, B): R) X;", "SELECT DISTINCT A FROM R"},
      {"postgresql", "(S X) Y JOIN P WHERE Y.CITY = P.CITY;", "SELECT DISTINCT * FROM S Y, P WHERE Y.CITY = P.CITY"},
      {"postgresql", "(S#, P#): SP DIVIDEBY (P#): P;",
       "SELECT \"S#\"\nFROM SP\nWHERE \"P#\" IN (SELECT \"P#\" FROM P)\n  AND \"S#\" IS NOT NULL\nGROUP BY \"S#\"\n"
       "HAVING COUNT(DISTINCT \"P#\") = (SELECT COUNT(*) FROM (SELECT DISTINCT \"P#\" FROM P) d_)\nUNION ALL\n"
       "SELECT DISTINCT \"S#\" FROM SP WHERE NOT EXISTS (SELECT \"P#\" FROM P)"},
  };
  for (const keyword_case& c : cases) EXPECT_EQ(sql_of(c.dialect, c.ra), c.sql) << c.dialect << ": " << c.ra;
}

// Trees built by hand, as the textbook notation's parse builds them.
class tree_maker {
 public:
  std::size_t relation(std::string name, std::string alias = "") {
    relsql::tree_node& n = add(relsql::tree_node::relation, {});
    n.relation_name = std::move(name);
    n.alias_name = std::move(alias);
    return last();
  }
  std::size_t node(relsql::tree_node::kind op, std::vector<std::size_t> children,
                   std::vector<relsql::tree_condition> condition = {}, std::vector<relsql::tree_item> items = {},
                   std::size_t keys = 0) {
    relsql::tree_node& n = add(op, std::move(children));
    n.condition = std::move(condition);
    n.items = std::move(items);
    n.keys = keys;
    return last();
  }
  relsql::tree_node& at(std::size_t k) { return tree_.nodes[k]; }
  // The tree, its root the node made last.
  relsql::statement_tree tree() {
    tree_.root = static_cast<int>(last());
    return tree_;
  }
  std::string sql(std::string_view dialect) {
    tree_.root = static_cast<int>(last());
    relsql::sql_writer writer(*relsql::find_dialect(dialect));
    const relsql::written_sql& w = writer.write(tree_);
    return w.failure.empty() ? w.sql : w.failure;
  }

 private:
  relsql::tree_node& add(relsql::tree_node::kind op, std::vector<std::size_t> children) {
    relsql::tree_node& n = tree_.nodes.emplace_back();
    n.op = op;
    n.children = std::move(children);
    return n;
  }
  std::size_t last() const { return tree_.nodes.size() - 1; }
  relsql::statement_tree tree_;
};

relsql::tree_value field(std::string name) { return {relsql::tree_value::field, std::move(name), {}}; }
relsql::tree_value number(std::string text) { return {relsql::tree_value::number, std::move(text), {}}; }
relsql::tree_value quoted(std::string text) { return {relsql::tree_value::quoted, std::move(text), {}}; }
relsql::tree_condition compare(relsql::tree_value left, relsql::tree_condition::comparator op, relsql::tree_value right) {
  relsql::tree_condition c;
  c.op = op;
  c.left = std::move(left);
  c.right = std::move(right);
  return c;
}
relsql::tree_condition term(relsql::tree_condition::kind what, std::size_t parts) {
  relsql::tree_condition c;
  c.what = what;
  c.parts = parts;
  return c;
}

using kind = relsql::tree_node::kind;
using cmp = relsql::tree_condition;

TEST(Writer, JoinsOfTheTextbookNotation) {
  {
    tree_maker t;
    t.node(kind::natural_join, {t.relation("S"), t.relation("SP")});
    EXPECT_EQ(t.sql("postgresql"), "SELECT DISTINCT * FROM S NATURAL JOIN SP");
  }
  {
    tree_maker t;
    t.node(kind::left_join, {t.relation("S"), t.relation("SP")}, {compare(field("S.S#"), cmp::equal, field("SP.S#"))});
    EXPECT_EQ(t.sql("postgresql"), "SELECT DISTINCT * FROM S LEFT JOIN SP ON S.\"S#\" = SP.\"S#\"");
  }
  {  // MariaDB has no FULL JOIN: the rows of a left and of a right join
    tree_maker t;
    t.node(kind::full_join, {t.relation("S"), t.relation("P")}, {compare(field("S.CITY"), cmp::equal, field("P.CITY"))});
    EXPECT_EQ(t.sql("duckdb"), "SELECT DISTINCT * FROM S FULL JOIN P ON S.CITY = P.CITY");
    EXPECT_EQ(t.sql("mysql"),
              "SELECT * FROM S LEFT JOIN P ON S.CITY = P.CITY\nUNION\nSELECT * FROM S RIGHT JOIN P ON S.CITY = P.CITY");
  }
  {
    tree_maker t;
    t.node(kind::right_semijoin, {t.relation("SP"), t.relation("S")});
    EXPECT_EQ(t.sql("sqlite"), "SELECT DISTINCT S.* FROM SP NATURAL JOIN S");
  }
  {
    tree_maker t;
    t.node(kind::antijoin, {t.relation("S"), t.relation("SP")});
    EXPECT_EQ(t.sql("postgresql"), "SELECT * FROM S EXCEPT SELECT S.* FROM S NATURAL JOIN SP");
    EXPECT_EQ(t.sql("oracle"), "SELECT * FROM S MINUS SELECT S.* FROM S NATURAL JOIN SP");
  }
}

TEST(Writer, ConditionsRenamesAndGroupingOfTheTextbookNotation) {
  {  // any and negation, a negative number, a quoted value with a blank and a quote
    tree_maker t;
    t.node(kind::restriction, {t.relation("S")},
           {term(cmp::all, 2), term(cmp::any, 2), compare(field("CITY"), cmp::equal, quoted("New York")),
            compare(field("CITY"), cmp::equal, quoted("O'Hare")), term(cmp::negation, 1),
            compare(field("STATUS"), cmp::less, number("-1.5"))});
    EXPECT_EQ(t.sql("postgresql"),
              "SELECT DISTINCT * FROM S WHERE (CITY = 'New York' OR CITY = 'O''Hare') AND NOT STATUS < -1.5");
  }
  {
    tree_maker t;
    std::size_t p = t.node(kind::projection, {t.relation("S")}, {}, {{"S#", "", "", {}}, {"CITY", "", "", {}}});
    t.node(kind::rename, {p}, {}, {{"CITY", "TOWN", "", {}}});
    EXPECT_EQ(t.sql("postgresql"), "SELECT DISTINCT \"S#\", CITY AS TOWN FROM S");
  }
  {  // without the operand's fields a rename cannot be written
    tree_maker t;
    t.node(kind::rename, {t.relation("S")}, {}, {{"CITY", "TOWN", "", {}}});
    EXPECT_EQ(t.sql("postgresql").substr(0, 6), "ERROR:");
  }
  {  // a relation renamed is a table under a new name
    tree_maker t;
    std::size_t r = t.node(kind::rename, {t.relation("S")});
    t.at(r).relation_name = "T";
    t.node(kind::restriction, {r}, {compare(field("T.CITY"), cmp::equal, quoted("Paris"))});
    EXPECT_EQ(t.sql("mysql"), "SELECT DISTINCT * FROM S T WHERE T.CITY = 'Paris'");
  }
  {  // grouping counts the operand's distinct rows
    tree_maker t;
    t.node(kind::grouping, {t.relation("SP")}, {},
           {{"S#", "", "", {}}, {"*", "N", "count", {}}, {"QTY", "TOTAL", "sum", {}}}, 1);
    EXPECT_EQ(t.sql("postgresql"),
              "SELECT \"S#\", COUNT(*) AS N, SUM(QTY) AS TOTAL\nFROM (SELECT DISTINCT * FROM SP) SP\nGROUP BY \"S#\"");
  }
}

}  // namespace

namespace {

// An assignment is no query: no SQL, and a failure only where its
// expression has one.
TEST(Writer, AnAssignmentHasNoSqlButItsExpressionsFailure) {
  relsql::sql_writer writer(*relsql::find_dialect("postgresql"));
  tree_maker defined;
  std::size_t paris = defined.node(kind::restriction, {defined.relation("S")},
                                   {compare(field("CITY"), cmp::equal, quoted("Paris"))});
  std::size_t assignment = defined.node(kind::assignment, {paris});
  defined.at(assignment).relation_name = "PS";
  relsql::statement_tree first = defined.tree();
  const relsql::written_sql& none = writer.write(first);
  EXPECT_EQ(none.sql, "");
  EXPECT_EQ(none.failure, "");

  tree_maker failing;  // a division of relations whose fields relsql does not know
  std::size_t division = failing.node(kind::division, {failing.relation("SP"), failing.relation("P")});
  failing.at(failing.node(kind::assignment, {division})).relation_name = "Q";
  relsql::statement_tree second = failing.tree();
  const relsql::written_sql& failed = writer.write(second);
  EXPECT_EQ(failed.sql, "");
  EXPECT_NE(failed.failure, "");
}

}  // namespace

namespace {

// Nested divisions repeat their operands, so their SQL grows with every
// level: past max_sql characters the statement is no query, found before
// the SQL is made.
TEST(Writer, SqlTooLongIsNoQuery) {
  std::string ra = "(A, B, C): R DIVIDEBY (C): T";
  for (int k = 0; k < 12; ++k) {
    std::string c = "C" + std::to_string(k), t = "T" + std::to_string(k);
    ra = "((" + ra + ") TIMES (" + c + "): " + t + ") DIVIDEBY (" + c + "): " + t;
  }
  auto t = relsql::translator::of_text(ra + ";", {.dialect = "duckdb"});
  relsql::statement_value s;
  ASSERT_TRUE(t.next(s));
  EXPECT_EQ(s.sql, "");
  ASSERT_EQ(s.reports.size(), 1u);
  EXPECT_EQ(s.reports[0].message, "the statement's SQL would be longer than 1048576 characters");
}

}  // namespace
