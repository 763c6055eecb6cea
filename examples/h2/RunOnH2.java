// Translates a relational-algebra script with relsql and runs the SQL on an
// in-memory H2 database in Oracle mode, so that what each statement returns
// can be seen without the SQL client relsql writes for.
//
//   java -cp h2.jar:CLASSES RunOnH2 RELSQL FILE.ra SETUP.sql
//
// SETUP.sql makes the tables. The output follows relsql's script: its
// comments as they come (those of FILE.ra and relsql's error reports), and
// each statement as relsql wrote it, followed by its rows as a table or by
// H2's message when H2 rejects it. Exit status: 0 when every statement ran,
// 1 when H2 rejected any or relsql reported an error in one (counted as
// failed), 2 when relsql or the setup failed.

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.sql.Connection;
import java.sql.DriverManager;
import java.sql.ResultSet;
import java.sql.ResultSetMetaData;
import java.sql.SQLException;
import java.sql.Statement;
import java.sql.Types;
import java.util.ArrayList;
import java.util.List;
import java.util.Set;

public final class RunOnH2 {

  public static void main(String[] args) throws Exception {
    if (args.length != 3) {
      System.err.println("usage: RunOnH2 RELSQL FILE.ra SETUP.sql");
      System.exit(2);
    }
    RelsqlScript.Translation translation;
    try {
      translation = RelsqlScript.translate(args[0], Files.readAllBytes(Path.of(args[1])));
    } catch (RelsqlScript.Failure | IOException e) {
      System.err.println("run-on-h2: " + e.getMessage());
      System.exit(2);
      return;
    }

    List<RelsqlScript.Part> parts = translation.parts();
    // A statement relsql reported is one that fails: it gives no SQL to run.
    int statements = translation.errors(), failed = translation.errors();
    try (Connection db = DriverManager.getConnection("jdbc:h2:mem:;MODE=Oracle")) {
      try (Statement st = db.createStatement()) {
        st.execute("RUNSCRIPT FROM '" + Path.of(args[2]).toAbsolutePath().toString().replace("'", "''") + "'");
      } catch (SQLException e) {
        System.err.println("run-on-h2: setting up the database from " + args[2] + " failed: " + e.getMessage());
        System.exit(2);
      }
      // One empty line between blocks; comments in a row make one block.
      boolean first = true, afterComment = false;
      for (RelsqlScript.Part part : parts) {
        if (!first && !(part.comment() && afterComment)) System.out.println();
        first = false;
        afterComment = part.comment();
        for (String line : part.lines()) System.out.println(line);
        if (part.comment()) continue;
        statements++;
        System.out.println();
        try (Statement st = db.createStatement(); ResultSet rs = st.executeQuery(part.sql())) {
          printTable(rs);
        } catch (SQLException e) {
          failed++;
          System.out.println("ERROR: " + e.getMessage());
        }
      }
    }
    System.out.println();
    System.out.println(statements + (statements == 1 ? " statement, " : " statements, ") + failed + " failed");
    System.exit(failed == 0 ? 0 : 1);
  }

  static final Set<Integer> NUMBERS = Set.of(Types.TINYINT, Types.SMALLINT, Types.INTEGER, Types.BIGINT,
      Types.REAL, Types.FLOAT, Types.DOUBLE, Types.NUMERIC, Types.DECIMAL);

  // The rows under their column names, each column as wide as its widest
  // value; numbers are aligned to the right.
  static void printTable(ResultSet rs) throws SQLException {
    ResultSetMetaData meta = rs.getMetaData();
    int n = meta.getColumnCount();
    List<String[]> rows = new ArrayList<>();
    String[] header = new String[n];
    String[] rule = new String[n];
    int[] width = new int[n];
    boolean[] right = new boolean[n];
    for (int i = 0; i < n; i++) {
      header[i] = meta.getColumnLabel(i + 1);
      right[i] = NUMBERS.contains(meta.getColumnType(i + 1));
    }
    rows.add(header);
    rows.add(rule);
    int count = 0;
    while (rs.next()) {
      String[] row = new String[n];
      for (int i = 0; i < n; i++) {
        String v = rs.getString(i + 1);
        row[i] = v == null ? "NULL" : v;
      }
      rows.add(row);
      count++;
    }
    for (String[] row : rows)
      for (int i = 0; i < n; i++)
        if (row != rule) width[i] = Math.max(width[i], row[i].length());
    for (int i = 0; i < n; i++) rule[i] = "-".repeat(width[i]);
    for (String[] row : rows) {
      StringBuilder line = new StringBuilder();
      for (int i = 0; i < n; i++) {
        if (i > 0) line.append("  ");
        String pad = " ".repeat(width[i] - row[i].length());
        line.append(right[i] ? pad + row[i] : row[i] + (i < n - 1 ? pad : ""));
      }
      System.out.println(line);
    }
    System.out.println("(" + count + (count == 1 ? " row)" : " rows)"));
  }
}
