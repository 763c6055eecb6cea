// The library as a program that links it sees it: through relsql/relsql.h
// alone.
#include "relsql/relsql.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The loop reuses one value for every call of next and stores a copy before the next call, so the
// entries stay independent of each other. It ends when next returns false.
std::vector<relsql::statement_value> statements_of(relsql::translator& t) {
  std::vector<relsql::statement_value> all;
  for (relsql::statement_value s; t.next(s);) all.push_back(s);
  return all;
}

// A span counts from the start of the whole input while ra holds one statement, so the statement's
// offset is taken off first. The view points into s.ra, so s must outlive it.
std::string_view text_of(const relsql::statement_value& s, relsql::input_span span) {
  return std::string_view(s.ra).substr(span.start - s.offset, span.end - span.start);
}

// Each statement's place, text, SQL, fields and tree; a broken one's
// reports with their kind, and no SQL or tree.
TEST(Library, YieldsEachStatementAsAValue) {
  auto t = relsql::translator::of_text("/* first */\n(SNAME): REST(S)\n  WHERE CITY = 'Paris';\nS WHERE;\n",
                                       {.dialect = "sqlite"});
  std::vector<relsql::statement_value> all = statements_of(t);
  ASSERT_GE(all.size(), 2u);

  const relsql::statement_value& first = all[0];
  EXPECT_EQ(first.comments, "/* first */\n");
  EXPECT_EQ(first.ra, "(SNAME): REST(S)\n  WHERE CITY = 'Paris';");
  EXPECT_EQ(first.at.line, 2);
  EXPECT_EQ(first.at.column, 1);
  EXPECT_EQ(first.end.line, 3);
  EXPECT_EQ(first.end.column, 24);  // just after the ";"
  EXPECT_EQ(first.offset, 12u);
  EXPECT_EQ(first.sql, "SELECT DISTINCT SNAME FROM S WHERE CITY = 'Paris'");
  ASSERT_GE(first.tree.root, 0);
  const relsql::tree_node& projection = first.tree.nodes[static_cast<std::size_t>(first.tree.root)];
  EXPECT_EQ(relsql::kind_name(projection.op), "projection");
  EXPECT_EQ(projection.fields, std::vector<std::string>{"SNAME"});
  ASSERT_EQ(projection.children.size(), 1u);
  const relsql::tree_node& restriction = first.tree.nodes[projection.children[0]];
  EXPECT_EQ(relsql::kind_name(restriction.op), "restriction");
  EXPECT_EQ(text_of(first, restriction.detail), "WHERE CITY = 'Paris'");
  EXPECT_TRUE(first.reports.empty());
  EXPECT_FALSE(first.failed);

  const relsql::statement_value& broken = all[1];
  EXPECT_EQ(broken.ra, "S WHERE;");
  EXPECT_TRUE(broken.failed);
  EXPECT_TRUE(broken.sql.empty());
  EXPECT_LT(broken.tree.root, 0);
  ASSERT_EQ(broken.reports.size(), 1u);
  const relsql::report& r = broken.reports[0];
  EXPECT_EQ(r.what, relsql::report::kind::syntax_error);
  EXPECT_EQ(r.level, relsql::report::severity::error);
  EXPECT_EQ(r.at.line, 4);
  EXPECT_EQ(r.at.column, 8);
  EXPECT_EQ(r.token, ";");

  EXPECT_EQ(t.errors(), 1);
  t.trailing();
  std::string lines = t.take_diagnostics();
  EXPECT_NE(lines.find("<stdin>:4:8: error: unexpected ';'"), std::string::npos) << lines;
  EXPECT_NE(lines.find("relsql: 1 error, 0 warnings"), std::string::npos) << lines;
}

TEST(Library, DialectsAndSources) {
  EXPECT_THROW(relsql::translator::of_text("S;", {.dialect = "cobol"}), std::invalid_argument);

  auto plain = relsql::translator::of_text("S MINUS T;", {.dialect = "postgresql"});
  relsql::statement_value s;
  ASSERT_TRUE(plain.next(s));
  EXPECT_EQ(s.sql, "SELECT * FROM S EXCEPT SELECT * FROM T");

  std::vector<std::string> lines{"(A): R\n", "  WHERE A = 1;\n"};
  std::size_t given = 0;
  auto typed = relsql::translator::of_lines(
      [&](std::string& line) { return given < lines.size() && (line = lines[given++], true); }, {});
  ASSERT_TRUE(typed.next(s));
  EXPECT_TRUE(typed.at_terminal());
  EXPECT_EQ(s.ra, "(A): R\n  WHERE A = 1;");
  EXPECT_EQ(s.sql, "Select distinct * from (Select distinct A FROM R) WHERE A=1 ");

  std::string errors;
  auto files = relsql::translator::of_files(
      {::testing::TempDir() + "/no such file.ra"},
      {.file_error = [&errors](std::string_view line) { errors += line; }});
  EXPECT_FALSE(files.next(s) && !s.ra.empty());
  EXPECT_TRUE(files.failed_files());
  EXPECT_NE(errors.find("no such file.ra: No such file or directory\n"), std::string::npos) << errors;
}

// The defaults: every error's lines, and a file that cannot be read
// reported on standard error.
TEST(Library, Defaults) {
  std::string many;
  for (int k = 0; k < 25; ++k) many += "A B C;\n";
  auto t = relsql::translator::of_text(many, {});
  statements_of(t);
  t.trailing();
  std::string lines = t.take_diagnostics();
  std::size_t errors = 0;
  for (std::size_t at = lines.find(": error: "); at != std::string::npos; at = lines.find(": error: ", at + 1)) ++errors;
  EXPECT_EQ(errors, 25u);
  EXPECT_EQ(lines.find("more error"), std::string::npos);
  EXPECT_TRUE(lines.ends_with("relsql: 25 errors, 0 warnings\n")) << lines;

  std::string missing = ::testing::TempDir() + "/missing.ra";
  ::testing::internal::CaptureStderr();
  auto files = relsql::translator::of_files({missing}, {});
  relsql::statement_value s;
  while (files.next(s)) {
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "relsql: " + missing + ": No such file or directory\n");
  EXPECT_TRUE(files.failed_files());
}

// A schema's reports stand at their names, also when a report further on
// (here an open comment) was placed first.
TEST(Library, ChecksAgainstTablesReportAtTheName) {
  // The options take the schema by address, so it is declared before the translator and outlives
  // it.
  relsql::schema tables;
  tables.tables = {{"S", {{"SNAME", relsql::schema::type::text}, {"STATUS", relsql::schema::type::number}}}};
  auto t = relsql::translator::of_text("(SNAME): S;\n(SNAM): S;\n(A, B):(C)/* ;\n", {.tables = &tables});
  std::vector<relsql::statement_value> all = statements_of(t);
  ASSERT_GE(all.size(), 3u);
  EXPECT_TRUE(all[0].reports.empty());
  ASSERT_EQ(all[1].reports.size(), 1u);
  EXPECT_EQ(all[1].reports[0].what, relsql::report::kind::schema);
  EXPECT_EQ(all[1].reports[0].message, "S has no field SNAM");
  EXPECT_EQ(all[1].reports[0].hints, std::vector<std::string>{"did you mean SNAME? (SNAME, STATUS)"});
  EXPECT_EQ(all[1].reports[0].at.line, 2);
  EXPECT_EQ(all[1].reports[0].at.column, 2);
  // The unclosed comment swallows the semicolon and brings a report of its own, so the schema
  // report is searched for by kind instead of by index. C is the ninth character of its line,
  // ahead of the comment at column 11. The flag makes the test fail if no schema report turns up.
  bool found = false;
  for (const relsql::report& r : all[2].reports)
    if (r.what == relsql::report::kind::schema) {
      found = true;
      EXPECT_EQ(r.message, "no relation C");
      EXPECT_EQ(r.at.line, 3);
      EXPECT_EQ(r.at.column, 9);
    }
  EXPECT_TRUE(found);
}

}  // namespace

namespace {

// A condition's terms in prefix order, compactly: all/2 any/2 not/1, and a
// comparison as LEFT op RIGHT, a quoted value in quotes, a number with #.
std::string prefix_of(const std::vector<relsql::tree_condition>& terms) {
  static const char* ops[] = {"=", "<>", "<", "<=", ">", ">="};
  auto value = [](const relsql::tree_value& v) {
    return v.what == relsql::tree_value::quoted ? "'" + v.text + "'"
           : v.what == relsql::tree_value::number ? "#" + v.text
                                                 : v.text;
  };
  std::string out;
  for (const relsql::tree_condition& c : terms) {
    if (!out.empty()) out += ' ';
    switch (c.what) {
      case relsql::tree_condition::all: out += "all/" + std::to_string(c.parts); break;
      case relsql::tree_condition::any: out += "any/" + std::to_string(c.parts); break;
      case relsql::tree_condition::negation: out += "not/" + std::to_string(c.parts); break;
      case relsql::tree_condition::comparison: out += value(c.left) + ops[c.op] + value(c.right); break;
    }
  }
  return out;
}

// The statements of a text in the textbook notation, without the end of
// the input, which holds none.
std::vector<relsql::statement_value> textbook(std::string text) {
  auto t = relsql::translator::of_text(std::move(text), {.notation = "textbook"});
  std::vector<relsql::statement_value> all = statements_of(t);
  if (!all.empty() && all.back().ra.empty()) all.pop_back();
  return all;
}

const relsql::tree_node& root_of(const relsql::statement_value& s) {
  return s.tree.nodes.at(static_cast<std::size_t>(s.tree.root));
}
const relsql::tree_node& child_of(const relsql::statement_value& s, const relsql::tree_node& n, std::size_t k = 0) {
  return s.tree.nodes.at(n.children.at(k));
}

}  // namespace

// The textbook notation's conditions come as terms in prefix order: ∧
// binds tighter than ∨, ¬ tightest, brackets group, a chain of one
// connective is one term; values are fields, numbers (negative ones too)
// or quoted texts with blanks.
TEST(Library, TextbookConditionsInPrefixOrder) {
  struct {
    std::string statement, prefix;
  } cases[] = {
      {"σ A = 1 (R);", "A=#1"},
      {"σ A = 1 ∧ B ≠ 'New York' ∧ C < -2.5 (R);", "all/3 A=#1 B<>'New York' C<#-2.5"},
      {"σ A = 1 ∨ B = 2 ∧ C = 3 (R);", "any/2 A=#1 all/2 B=#2 C=#3"},
      {"σ (A = 1 or B = 2) and not C >= D (R);", "all/2 any/2 A=#1 B=#2 not/1 C>=D"},
      {"σ ¬(A ≤ 1 ∨ R.B > 'it''s') (R);", "not/1 any/2 A<=#1 R.B>'it's'"},
      {"S ⨝_{S.S# = SP.S# ∧ QTY > 100} SP;", "all/2 S.S#=SP.S# QTY>#100"},
  };
  for (const auto& c : cases) {
    std::vector<relsql::statement_value> all = textbook(c.statement);
    ASSERT_EQ(all.size(), 1u) << c.statement;
    ASSERT_GE(all[0].tree.root, 0) << c.statement;
    EXPECT_EQ(prefix_of(root_of(all[0]).condition), c.prefix) << c.statement;
  }
}

// Lists as items: a projection's fields with their new names, a rename's
// old and new names, a grouping's keys and then its aggregates; relation
// names and a rename's new name as values.
TEST(Library, TextbookListsAndNames) {
  std::vector<relsql::statement_value> all = textbook(
      "π SNAME → NAME, S.CITY, T ← STATUS (S);\n"
      "ρ NAME ← SNAME, CITY → TOWN (π SNAME, CITY (S));\n"
      "ρ X (S);\n"
      "γ S#, P#; COUNT(*) → N, sum(QTY) (SP);\n");
  ASSERT_EQ(all.size(), 4u);
  auto items = [](const relsql::tree_node& n) {
    std::string out;
    for (const relsql::tree_item& i : n.items) out += "[" + i.function + "|" + i.name + "|" + i.alias + "]";
    return out;
  };
  const relsql::tree_node& projection = root_of(all[0]);
  EXPECT_EQ(projection.op, relsql::tree_node::projection);
  EXPECT_EQ(items(projection), "[|SNAME|NAME][|S.CITY|][|STATUS|T]");
  EXPECT_EQ(child_of(all[0], projection).relation_name, "S");
  EXPECT_EQ(items(root_of(all[1])), "[|SNAME|NAME][|CITY|TOWN]");
  EXPECT_EQ(root_of(all[1]).relation_name, "");
  EXPECT_EQ(root_of(all[2]).op, relsql::tree_node::rename);
  EXPECT_EQ(root_of(all[2]).relation_name, "X");
  const relsql::tree_node& grouping = root_of(all[3]);
  EXPECT_EQ(grouping.op, relsql::tree_node::grouping);
  EXPECT_EQ(items(grouping), "[|S#|][|P#|][count|*|N][sum|QTY|]");
  EXPECT_EQ(grouping.keys, 2u);
}

// An assignment is a node of its own with no SQL; a later statement that
// names it gets a copy of its expression in place of the name, the copy's
// top named by it; a name assigned again stands for its new expression.
TEST(Library, TextbookAssignmentsAreInlined) {
  std::vector<relsql::statement_value> all = textbook(
      "L ← σ CITY = 'London' (S);\n"
      "π SNAME (L ⨝ SP);\n"
      "L := ρ X (P);\n"
      "l;\n");
  ASSERT_EQ(all.size(), 4u);
  const relsql::tree_node& assignment = root_of(all[0]);
  EXPECT_EQ(assignment.op, relsql::tree_node::assignment);
  EXPECT_EQ(assignment.relation_name, "L");
  EXPECT_EQ(child_of(all[0], assignment).op, relsql::tree_node::restriction);
  EXPECT_TRUE(all[0].sql.empty());
  EXPECT_FALSE(all[0].failed);

  const relsql::tree_node& join = child_of(all[1], root_of(all[1]));
  EXPECT_EQ(join.op, relsql::tree_node::natural_join);
  const relsql::tree_node& inlined = child_of(all[1], join, 0);
  EXPECT_EQ(inlined.op, relsql::tree_node::restriction);
  EXPECT_EQ(inlined.alias_name, "L");
  EXPECT_EQ(prefix_of(inlined.condition), "CITY='London'");
  EXPECT_EQ(child_of(all[1], inlined).relation_name, "S");
  EXPECT_EQ(child_of(all[1], join, 1).relation_name, "SP");
  for (const relsql::tree_node& n : all[1].tree.nodes)  // children before their parents
    for (std::size_t c : n.children) EXPECT_LT(c, static_cast<std::size_t>(&n - all[1].tree.nodes.data()));

  const relsql::tree_node& again = root_of(all[3]);
  EXPECT_EQ(again.op, relsql::tree_node::rename);
  EXPECT_EQ(again.relation_name, "X");
  EXPECT_EQ(again.alias_name, "l");
}

TEST(Library, UnknownNotationThrows) {
  EXPECT_THROW(relsql::translator::of_text("S;", {.notation = "greek"}), std::invalid_argument);
  EXPECT_THROW(relsql::translator::of_files({"-"}, {.notation = ""}), std::invalid_argument);
}

// A statement longer than a refill (8 KB) is read in pieces: a symbol of
// several bytes, an ASCII spelling of two characters, a word and a
// subscript's "_{" that a piece cuts are read whole, wherever the cut falls.
TEST(Library, TextbookTokensCutByARefill) {
  auto repeated = [](std::string_view part, int times) {
    std::string text;
    for (int k = 0; k < times; ++k) text += part;
    return text;
  };
  struct {
    std::string statement;
    relsql::tree_node::kind root;
    std::size_t nodes;
  } cases[] = {
      {"σ " + repeated("¬", 4200) + "A = 1 (S);", relsql::tree_node::restriction, 2},
      {"S" + repeated(" ∪ S", 3000) + ";", relsql::tree_node::union_of, 6001},
      {"S" + repeated(" union S", 1500) + ";", relsql::tree_node::union_of, 3001},
      // Long conditions, so that 200 joins, nested as their SQL is, pass 8 KB.
      {"S" + repeated(" ⨝_{LONGNAMEDFIELDA = LONGNAMEDFIELDB} S", 200) + ";", relsql::tree_node::join, 401},
      {"π " + repeated("A -> B, ", 1200) + "C (S);", relsql::tree_node::projection, 2},
  };
  for (const auto& c : cases)
    for (int shift = 0; shift < 6; ++shift) {
      std::string statement = std::string(static_cast<std::size_t>(shift), ' ') + c.statement;
      std::vector<relsql::statement_value> all = textbook(statement);
      ASSERT_EQ(all.size(), 1u) << statement.substr(0, 40);
      EXPECT_FALSE(all[0].failed) << statement.substr(0, 40) << " shifted by " << shift;
      ASSERT_GE(all[0].tree.root, 0);
      EXPECT_EQ(root_of(all[0]).op, c.root);
      EXPECT_EQ(all[0].tree.nodes.size(), c.nodes);
    }
}
