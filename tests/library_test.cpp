// The library as a program that links it sees it: through relsql/relsql.h
// alone.
#include "relsql/relsql.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::vector<relsql::statement_value> statements_of(relsql::translator& t) {
  std::vector<relsql::statement_value> all;
  for (relsql::statement_value s; t.next(s);) all.push_back(s);
  return all;
}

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
