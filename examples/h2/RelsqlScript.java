// The script relsql writes, read back into its parts: the SQL statements and
// the comments, in the order relsql wrote them.
//
// The script starts with an empty line and " set echo on". Each statement
// then stands between empty lines and ends with ";"; a long one is wrapped
// onto several lines, each line break standing for one blank. A comment (one
// copied from the input, or an error report) starts a line with "/*" and may
// run over several lines up to the one that ends with "*/".

import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;
import java.io.InputStream;
import java.io.OutputStream;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

public final class RelsqlScript {

  // A statement or a comment, in the lines relsql wrote it on.
  public record Part(boolean comment, List<String> lines) {
    // A statement as one line (with its ";"); a comment as written.
    public String text() {
      return String.join(comment ? "\n" : " ", lines);
    }

    // The statement without its final ";", as a database takes it.
    public String sql() {
      String text = text();
      return text.endsWith(";") ? text.substring(0, text.length() - 1) : text;
    }
  }

  // relsql failed, or what it wrote is not a script.
  public static final class Failure extends Exception {
    public Failure(String message) {
      super(message);
    }
  }

  private RelsqlScript() {}

  // relsql's script in its parts, and how many errors relsql reported.
  public record Translation(List<Part> parts, int errors) {}

  // Runs relsql with the input on its standard input and splits its script.
  // relsql's diagnostics pass through to standard error; the count of errors
  // is read from their last line ("relsql: N errors, M warnings").
  public static Translation translate(String relsql, byte[] input) throws Failure, IOException, InterruptedException {
    Process p = new ProcessBuilder(relsql).start();
    int[] errors = {0};
    Thread diagnostics = new Thread(() -> {
      try (BufferedReader r = new BufferedReader(new InputStreamReader(p.getErrorStream(), StandardCharsets.UTF_8))) {
        for (String line; (line = r.readLine()) != null;) {
          System.err.println(line);
          Matcher m = SUMMARY.matcher(line);
          if (m.matches()) errors[0] = Integer.parseInt(m.group(1));
        }
      } catch (IOException e) {
        // relsql's standard error closed early: its exit status tells
      }
    });
    diagnostics.start();
    Thread writer = new Thread(() -> {
      try (OutputStream os = p.getOutputStream()) {
        os.write(input);
      } catch (IOException e) {
        // relsql stopped reading: its exit status and output tell the rest
      }
    });
    writer.start();
    String out;
    try (InputStream is = p.getInputStream()) {
      out = new String(is.readAllBytes(), StandardCharsets.UTF_8);
    }
    writer.join();
    diagnostics.join();
    int status = p.waitFor();
    if (status != 0) throw new Failure("relsql exited with status " + status);
    return new Translation(parts(out), errors[0]);
  }

  private static final Pattern SUMMARY = Pattern.compile("relsql: (\\d+) errors?, \\d+ warnings?");

  // Splits a script as relsql writes it.
  public static List<Part> parts(String script) throws Failure {
    String[] lines = script.split("\n", -1);
    if (lines.length < 2 || !lines[0].isEmpty() || !lines[1].equals(" set echo on"))
      throw new Failure("relsql's script does not begin with an empty line and \" set echo on\"");
    List<Part> parts = new ArrayList<>();
    List<String> current = new ArrayList<>();
    boolean inComment = false;
    for (int i = 2; i < lines.length; i++) {
      String line = lines[i];
      if (inComment) {
        current.add(line);
        if (line.endsWith("*/")) {
          parts.add(new Part(true, current));
          current = new ArrayList<>();
          inComment = false;
        }
        continue;
      }
      if (line.isEmpty() || line.startsWith("/*")) {
        if (!current.isEmpty()) {
          parts.add(new Part(false, current));
          current = new ArrayList<>();
        }
        if (line.isEmpty()) continue;
        current.add(line);
        // The "*/" that closes the comment comes after its "/*".
        if (line.length() >= 4 && line.endsWith("*/")) {
          parts.add(new Part(true, current));
          current = new ArrayList<>();
        } else {
          inComment = true;
        }
        continue;
      }
      current.add(line);
    }
    if (!current.isEmpty()) parts.add(new Part(inComment, current));
    return parts;
  }
}
