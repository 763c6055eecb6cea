// Runs SQL on one H2 connection for a process that speaks JSON lines: each
// line on standard input is a JSON string holding one statement; each answer
// is one line on standard output, {"rows": [[...], ...]} with the rows of a
// query ([] for a statement that returns none) or {"error": "..."}.
//
//   java -cp h2.jar:CLASSES H2Bridge JDBC-URL
//
// The first line it writes is {"version": "..."} once connected, or
// {"error": "..."} when the connection fails. Numbers are written with all
// their digits, so that the reader can compare them exactly. It stops at the
// end of its input.

import java.io.BufferedReader;
import java.io.InputStreamReader;
import java.io.PrintStream;
import java.math.BigDecimal;
import java.nio.charset.StandardCharsets;
import java.sql.Connection;
import java.sql.DriverManager;
import java.sql.ResultSet;
import java.sql.SQLException;
import java.sql.Statement;

public final class H2Bridge {

  public static void main(String[] args) throws Exception {
    if (args.length != 1) {
      System.err.println("usage: H2Bridge JDBC-URL");
      System.exit(2);
    }
    PrintStream out = new PrintStream(System.out, false, StandardCharsets.UTF_8);
    BufferedReader in = new BufferedReader(new InputStreamReader(System.in, StandardCharsets.UTF_8));
    Connection db;
    try {
      db = DriverManager.getConnection(args[0]);
    } catch (SQLException e) {
      answer(out, "{\"error\": " + string(e.getMessage()) + "}");
      System.exit(1);
      return;
    }
    answer(out, "{\"version\": " + string(db.getMetaData().getDatabaseProductVersion()) + "}");
    for (String line; (line = in.readLine()) != null; ) {
      if (line.isBlank()) continue;
      String answer;
      try {
        answer = run(db, parseString(line.trim()));
      } catch (SQLException e) {
        answer = "{\"error\": " + string(e.getMessage()) + "}";
      } catch (IllegalArgumentException e) {
        answer = "{\"error\": " + string("bad request: " + e.getMessage()) + "}";
      }
      answer(out, answer);
    }
    db.close();
  }

  static void answer(PrintStream out, String json) {
    out.println(json);
    out.flush();
  }

  static String run(Connection db, String sql) throws SQLException {
    StringBuilder json = new StringBuilder("{\"rows\": [");
    try (Statement st = db.createStatement()) {
      st.setQueryTimeout(60);
      if (st.execute(sql)) {
        try (ResultSet rs = st.getResultSet()) {
          int n = rs.getMetaData().getColumnCount();
          boolean firstRow = true;
          while (rs.next()) {
            json.append(firstRow ? "[" : ", [");
            firstRow = false;
            for (int i = 1; i <= n; i++) {
              if (i > 1) json.append(", ");
              json.append(value(rs.getObject(i)));
            }
            json.append(']');
          }
        }
      }
    }
    return json.append("]}").toString();
  }

  static String value(Object v) {
    if (v == null) return "null";
    if (v instanceof Boolean b) return b ? "true" : "false";
    if (v instanceof BigDecimal d) return d.toPlainString();
    if (v instanceof Double || v instanceof Float) {
      double d = ((Number) v).doubleValue();
      return Double.isFinite(d) ? new BigDecimal(v.toString()).toPlainString() : string(v.toString());
    }
    if (v instanceof Number n) return new BigDecimal(n.toString()).toPlainString();
    return string(v.toString());
  }

  static String string(String s) {
    if (s == null) s = "";
    StringBuilder b = new StringBuilder("\"");
    for (int i = 0; i < s.length(); i++) {
      char c = s.charAt(i);
      switch (c) {
        case '"' -> b.append("\\\"");
        case '\\' -> b.append("\\\\");
        case '\n' -> b.append("\\n");
        case '\r' -> b.append("\\r");
        case '\t' -> b.append("\\t");
        default -> {
          if (c < 0x20) b.append(String.format("\\u%04x", (int) c));
          else b.append(c);
        }
      }
    }
    return b.append('"').toString();
  }

  // A JSON string literal, the whole of the text.
  static String parseString(String json) {
    if (json.length() < 2 || json.charAt(0) != '"' || json.charAt(json.length() - 1) != '"')
      throw new IllegalArgumentException("not a JSON string");
    StringBuilder b = new StringBuilder();
    for (int i = 1; i < json.length() - 1; i++) {
      char c = json.charAt(i);
      if (c == '"') throw new IllegalArgumentException("unescaped quote");
      if (c != '\\') {
        b.append(c);
        continue;
      }
      if (++i >= json.length() - 1) throw new IllegalArgumentException("escape at the end");
      char e = json.charAt(i);
      switch (e) {
        case '"', '\\', '/' -> b.append(e);
        case 'b' -> b.append('\b');
        case 'f' -> b.append('\f');
        case 'n' -> b.append('\n');
        case 'r' -> b.append('\r');
        case 't' -> b.append('\t');
        case 'u' -> {
          if (i + 4 >= json.length()) throw new IllegalArgumentException("short \\u escape");
          b.append((char) Integer.parseInt(json.substring(i + 1, i + 5), 16));
          i += 4;
        }
        default -> throw new IllegalArgumentException("unknown escape \\" + e);
      }
    }
    return b.toString();
  }
}
