// Runs relsql's SQL on H2 and compares every statement's rows with those of a
// hand-written query.
//
//   java -cp h2.jar:CLASSES Acceptance RELSQL SETUP.sql... CASES.txt
//
// The SETUP.sql scripts make the tables; they run in the order given, on one
// database.
//
// (CLASSES also holds RelsqlScript, from examples/h2, which runs relsql and
// splits its script into statements and comments.)
//
// All statements go through one run of relsql. Before each one the input
// carries the comment "/* case N */", which relsql copies into its script;
// the SQL between two such markers is the translation of case N. Any other
// comment there is an error report and fails the case. A last marker closes
// the cases: what follows it is the report of the empty statement that the
// end of the input makes, which belongs to no case.
//
// A case passes when relsql's query and the reference return the same set of
// rows (column values in order; duplicates and row order do not matter).
// The reference must return rows, and where the case names a wrong reading
// ("not:"), the reference's rows must differ from that query's: otherwise the
// data could not tell a right translation from a wrong one.

import java.io.IOException;
import java.math.BigDecimal;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.sql.Connection;
import java.sql.DriverManager;
import java.sql.ResultSet;
import java.sql.SQLException;
import java.sql.Statement;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.TreeMap;
import java.util.TreeSet;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

public final class Acceptance {

  static final class Case {
    final String name;
    final int line;
    String ra = "";
    String sql = "";
    String not = "";
    String translated;          // relsql's SQL, without the final ";"
    final List<String> problems = new ArrayList<>();

    Case(String name, int line) {
      this.name = name;
      this.line = line;
    }
  }

  public static void main(String[] args) throws Exception {
    if (args.length < 3) {
      System.err.println("usage: Acceptance RELSQL SETUP.sql... CASES.txt");
      System.exit(2);
    }
    List<String> setups = List.of(args).subList(1, args.length - 1);
    String casesFile = args[args.length - 1];
    List<Case> cases;
    try {
      cases = readCases(Path.of(casesFile));
    } catch (IllegalArgumentException e) {
      System.err.println(e.getMessage());
      System.exit(2);
      return;
    }
    if (cases.isEmpty()) {
      System.err.println(casesFile + ": no cases");
      System.exit(2);
    }
    translate(args[0], cases);

    int passed = 0, failed = 0;
    try (Connection db = DriverManager.getConnection("jdbc:h2:mem:acc;MODE=Oracle")) {
      for (String setup : setups) {
        try (Statement st = db.createStatement()) {
          st.execute("RUNSCRIPT FROM '" + Path.of(setup).toAbsolutePath().toString().replace("'", "''") + "'");
        } catch (SQLException e) {
          System.out.println("setting up the database from " + setup + " failed: " + e.getMessage());
          System.out.println("0 passed, " + cases.size() + " failed");
          System.exit(1);
        }
      }
      for (Case c : cases) {
        if (c.problems.isEmpty()) check(db, c);
        if (c.problems.isEmpty()) {
          passed++;
        } else {
          failed++;
          report(c);
        }
      }
    }
    System.out.println(passed + " passed, " + failed + " failed");
    System.exit(failed == 0 ? 0 : 1);
  }

  // The case file: "case NAME" starts a case; "ra:", "sql:" and "not:" start
  // its fields; an indented line continues the field before it; lines that
  // start with "#" and blank lines are skipped.
  static List<Case> readCases(Path file) throws IOException {
    List<Case> cases = new ArrayList<>();
    Case current = null;
    String field = null;
    int lineNo = 0;
    for (String line : Files.readAllLines(file, StandardCharsets.UTF_8)) {
      lineNo++;
      if (line.isBlank() || line.startsWith("#")) continue;
      String where = file.getFileName() + ":" + lineNo + ": ";
      if (line.startsWith("case ")) {
        current = new Case(line.substring(5).trim(), lineNo);
        cases.add(current);
        field = null;
        continue;
      }
      if (current == null) throw new IllegalArgumentException(where + "text before the first case");
      if (Character.isWhitespace(line.charAt(0))) {
        if (field == null) throw new IllegalArgumentException(where + "continuation line without a field");
        append(current, field, line.trim());
        continue;
      }
      int colon = line.indexOf(':');
      field = colon < 0 ? "" : line.substring(0, colon);
      if (!field.equals("ra") && !field.equals("sql") && !field.equals("not"))
        throw new IllegalArgumentException(where + "expected ra:, sql: or not:");
      append(current, field, line.substring(colon + 1).trim());
    }
    for (Case c : cases) {
      String where = file.getFileName() + ":" + c.line + ": case " + c.name + ": ";
      if (c.ra.isEmpty() || c.sql.isEmpty()) throw new IllegalArgumentException(where + "needs ra: and sql:");
      if (!c.ra.endsWith(";") || c.ra.indexOf(';') != c.ra.length() - 1)
        throw new IllegalArgumentException(where + "the statement must end with its only \";\"");
      if (c.ra.contains("/*")) throw new IllegalArgumentException(where + "no comments in statements");
    }
    return cases;
  }

  static void append(Case c, String field, String text) {
    String old = field.equals("ra") ? c.ra : field.equals("sql") ? c.sql : c.not;
    String joined = old.isEmpty() ? text : text.isEmpty() ? old : old + " " + text;
    if (field.equals("ra")) c.ra = joined;
    else if (field.equals("sql")) c.sql = joined;
    else c.not = joined;
  }

  static final Pattern MARKER = Pattern.compile("/\\* case (\\d+) \\*/");
  static final String END = "/* end of cases */";

  // Runs relsql once over all statements and gives each case its SQL.
  static void translate(String relsql, List<Case> cases) throws Exception {
    StringBuilder input = new StringBuilder();
    for (int i = 0; i < cases.size(); i++)
      input.append("/* case ").append(i + 1).append(" */\n").append(cases.get(i).ra).append('\n');
    input.append(END).append('\n');

    List<RelsqlScript.Part> parts;
    try {
      parts = RelsqlScript.translate(relsql, input.toString().getBytes(StandardCharsets.UTF_8));
    } catch (RelsqlScript.Failure e) {
      for (Case c : cases) c.problems.add(e.getMessage());
      return;
    }

    // Case number -> the statements and the comments that follow its marker;
    // 0 collects whatever comes before the first marker.
    Map<Integer, List<String>> statements = new TreeMap<>();
    Map<Integer, List<String>> comments = new TreeMap<>();
    int current = 0;
    boolean ended = false;
    for (RelsqlScript.Part part : parts) {
      String text = part.text();
      if (!part.comment()) {
        statements.computeIfAbsent(current, k -> new ArrayList<>()).add(text);
        continue;
      }
      Matcher m = MARKER.matcher(text);
      if (text.equals(END)) {
        ended = true;
        break;
      } else if (m.matches()) {
        current = Integer.parseInt(m.group(1));
      } else {
        comments.computeIfAbsent(current, k -> new ArrayList<>()).add(text);
      }
    }
    if (statements.containsKey(0) || comments.containsKey(0))
      System.out.println("note: relsql wrote before the first case: "
          + statements.getOrDefault(0, List.of()) + comments.getOrDefault(0, List.of()));
    if (!ended) {
      for (Case c : cases) c.problems.add("relsql's script stops before the end of the cases");
      return;
    }

    for (int i = 0; i < cases.size(); i++) {
      Case c = cases.get(i);
      List<String> found = statements.getOrDefault(i + 1, List.of());
      for (String comment : comments.getOrDefault(i + 1, List.of())) c.problems.add("relsql reported " + comment);
      if (found.size() != 1) {
        c.problems.add("relsql gave " + found.size() + " statements instead of one" + (found.isEmpty() ? "" : ": " + found));
        continue;
      }
      String text = found.get(0);
      if (!text.endsWith(";")) {
        c.problems.add("relsql's statement does not end with \";\": " + text);
        continue;
      }
      c.translated = text.substring(0, text.length() - 1);
    }
  }

  static void check(Connection db, Case c) {
    TreeSet<String> expected, actual;
    try {
      expected = rows(db, c.sql);
    } catch (SQLException e) {
      c.problems.add("the reference query fails: " + e.getMessage());
      return;
    }
    if (expected.isEmpty()) c.problems.add("the reference query returns no rows, so the case cannot fail");
    if (!c.not.isEmpty()) {
      try {
        if (rows(db, c.not).equals(expected))
          c.problems.add("the wrong reading (not:) returns the same rows as the reference: " + expected);
      } catch (SQLException e) {
        c.problems.add("the wrong reading (not:) fails: " + e.getMessage());
      }
    }
    try {
      actual = rows(db, c.translated);
    } catch (SQLException e) {
      c.problems.add("H2 rejects relsql's SQL: " + e.getMessage());
      c.problems.add("expected rows: " + expected);
      return;
    }
    if (!actual.equals(expected)) {
      c.problems.add("rows differ");
      c.problems.add("relsql's rows:   " + actual);
      c.problems.add("reference rows:  " + expected);
    }
  }

  // The rows of a query as a set; each row is its values in column order.
  static TreeSet<String> rows(Connection db, String sql) throws SQLException {
    TreeSet<String> result = new TreeSet<>();
    try (Statement st = db.createStatement(); ResultSet rs = st.executeQuery(sql)) {
      int n = rs.getMetaData().getColumnCount();
      while (rs.next()) {
        StringBuilder row = new StringBuilder("(");
        for (int i = 1; i <= n; i++) {
          if (i > 1) row.append(", ");
          row.append(value(rs.getObject(i)));
        }
        result.add(row.append(')').toString());
      }
    }
    return result;
  }

  // Numbers compare by value, whatever their SQL type: 12 and 12.0 agree.
  static String value(Object v) {
    if (v == null) return "NULL";
    if (v instanceof BigDecimal d) return d.compareTo(BigDecimal.ZERO) == 0 ? "0" : d.stripTrailingZeros().toPlainString();
    if (v instanceof Number n) return value(new BigDecimal(n.toString()));
    return "'" + v + "'";
  }

  static void report(Case c) {
    System.out.println("FAIL " + c.name + " (cases.txt line " + c.line + ")");
    System.out.println("  statement: " + c.ra);
    System.out.println("  relsql:    " + (c.translated == null ? "-" : c.translated));
    System.out.println("  reference: " + c.sql);
    if (!c.not.isEmpty()) System.out.println("  not:       " + c.not);
    for (String p : c.problems) System.out.println("  " + p);
    System.out.println();
  }
}
