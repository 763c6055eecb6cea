/*
 * Writes the verdicts on one answer file as a table, as JSON Lines or as a single results object.
 * write_report picks the writer, and each writer pairs exercises[k] with verdicts[k], so there
 * must be a verdict for every exercise, in the same order. The table and the results object share
 * the text that headline and explanation build, while JSON Lines gives each part of a verdict its
 * own field. The points and the count of correct answers are computed from the same two lists.
 */
#include "grade/verdicts.h"

#include <charconv>

#include "output/json.h"

namespace relsql::grade {

namespace {

// Indexed by verdict::status_t, so the names must stay in the order of its enumerators.
constexpr std::string_view status_names[] = {"correct", "wrong", "error", "missing"};

std::string number_text(double x) {
  // to_chars gives the shortest text that reads back as the same double, 2 for 2.0 and 0.5 for
  // 0.5. That takes at most 24 characters, so the buffer is large enough.
  char text[32];
  auto [end, problem] = std::to_chars(text, text + sizeof text, x);
  return std::string(text, end);
}

// "exercise 2 (Q2)", or "exercise 2" without a label or with that number.
std::string exercise_name(std::size_t k, const exercise& e) {
  // k counts from 0, the exercises shown to the reader from 1.
  std::string number = std::to_string(k + 1);
  std::string name = "exercise " + number;
  return e.label.label.empty() || e.label.key == number ? name : name + " (" + e.label.label + ")";
}

// Each line of text after indent, the first too.
std::string indented(std::string_view text, std::string_view indent) {
  std::string lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    lines.append(indent).append(line).append("\n");
    // A line feed at the end adds no empty line: "a\nb\n" and "a\nb" both give two lines, each
    // ended by a line feed.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  return lines;
}

// The first rows_to_show rows, a line each, and how many more there are:
// the counterexample is what explains; JSON gives every row.
constexpr std::size_t rows_to_show = 10;
std::string rows_shown(const std::vector<row>& rows, std::string_view indent, std::string_view what) {
  std::string text;
  for (std::size_t k = 0; k < rows.size() && k < rows_to_show; ++k)
    text += std::string(indent) + std::string(what) + sql_tuple(rows[k]) + "\n";
  // Twelve rows give ten lines and "and 2 more"; exactly ten give no such line.
  if (rows.size() > rows_to_show)
    text += std::string(indent) + std::string(what) + "and " + std::to_string(rows.size() - rows_to_show) + " more\n";
  return text;
}

// What a person reads of a verdict past its first line: its message's
// further lines, the rows missing and in excess, and the counterexample.
std::string explanation(const verdict& v, std::string_view indent) {
  // Stays empty for a verdict without rows and counterexample, so callers append it without a
  // test.
  std::string text;
  text += rows_shown(v.missing_rows, indent, "missing:   ");
  text += rows_shown(v.extra_rows, indent, "in excess: ");
  if (!v.counterexample.empty())
    text += std::string(indent) +
            "counterexample, a database on which it differs and from which no single row can go:\n" +
            indented(v.counterexample, std::string(indent) + "  ");
  return text;
}

// The message's first line after "STATUS: ", its other lines indented below.
std::string headline(const verdict& v, std::string_view indent) {
  std::string text(status_names[v.status]);
  if (v.message.empty()) return text + "\n";
  std::size_t end = v.message.find('\n');
  // Without a line feed end is npos, and substr then takes the whole message.
  text += ": " + v.message.substr(0, end) + "\n";
  if (end != std::string::npos) text += indented(std::string_view(v.message).substr(end + 1), indent);
  return text;
}

// With scored false this is the total that can be reached, and the verdicts are not read.
// Exercises of 2, 1 and 1 points with the second one wrong give 3 when scored and 4 when not.
double points_of(const std::vector<exercise>& exercises, const std::vector<verdict>& verdicts, bool scored) {
  double points = 0;
  for (std::size_t k = 0; k < exercises.size(); ++k)
    if (!scored || verdicts[k].status == verdict::correct) points += exercises[k].label.points;
  return points;
}

std::size_t correct_count(const std::vector<verdict>& verdicts) {
  std::size_t n = 0;
  // The comparison adds 1 or 0.
  for (const verdict& v : verdicts) n += v.status == verdict::correct;
  return n;
}

void write_table(const std::string& file, const std::vector<exercise>& exercises, const std::vector<verdict>& verdicts,
                 Output& out) {
  std::string text = file + "\n";
  for (std::size_t k = 0; k < exercises.size(); ++k)
    text += "  " + exercise_name(k, exercises[k]) + ": " + headline(verdicts[k], "      ") +
            explanation(verdicts[k], "      ");
  text += "  " + std::to_string(correct_count(verdicts)) + " of " + std::to_string(exercises.size()) +
          " correct, " + number_text(points_of(exercises, verdicts, true)) + " of " +
          number_text(points_of(exercises, verdicts, false)) + " points\n";
  out.write(text);
}

// Writes every row, without the limit of rows_shown; no rows give [].
void append_rows(std::string& out, const std::vector<row>& rows) {
  out += '[';
  for (std::size_t k = 0; k < rows.size(); ++k) {
    if (k) out += ',';
    append_json_row(out, rows[k]);
  }
  out += ']';
}

// Lets a reader of the JSON tell an absent label, message, database or counterexample by null
// instead of an empty string.
void append_text_or_null(std::string& out, const std::string& text) {
  if (text.empty()) out += "null";
  else append_json_string(out, text);
}

void write_json(const std::string& file, const std::vector<exercise>& exercises, const std::vector<verdict>& verdicts,
                Output& out) {
  // Each exercise is an object on a line of its own; line feeds inside its strings are escaped, so
  // they cannot split it.
  for (std::size_t k = 0; k < exercises.size(); ++k) {
    const verdict& v = verdicts[k];
    std::string line = "{\"file\":";
    append_json_string(line, file);
    line += ",\"exercise\":" + std::to_string(k + 1) + ",\"label\":";
    append_text_or_null(line, exercises[k].label.label);
    line += ",\"status\":\"" + std::string(status_names[v.status]) + "\",\"message\":";
    append_text_or_null(line, v.message);
    line += ",\"database\":";
    append_text_or_null(line, v.database);
    line += ",\"missing\":";
    append_rows(line, v.missing_rows);
    line += ",\"extra\":";
    append_rows(line, v.extra_rows);
    line += ",\"counterexample\":";
    append_text_or_null(line, v.counterexample);
    out.write(line + "}\n");
  }
}

// Builds one object for the whole file, which is written only once the last test is in it. The
// file's name does not appear in it.
void write_gradescope(const std::vector<exercise>& exercises, const std::vector<verdict>& verdicts, Output& out) {
  std::string json = "{\"score\":" + number_text(points_of(exercises, verdicts, true)) + ",\"output\":";
  append_json_string(json, std::to_string(correct_count(verdicts)) + " of " + std::to_string(exercises.size()) +
                               " exercises correct");
  json += ",\"tests\":[";
  for (std::size_t k = 0; k < exercises.size(); ++k) {
    const verdict& v = verdicts[k];
    bool passed = v.status == verdict::correct;
    // The same text serves as max_score and, when passed, as score, so an exercise earns all its
    // points or 0.
    std::string points = number_text(exercises[k].label.points);
    json += k ? ",{" : "{";
    json += "\"name\":";
    append_json_string(json, exercise_name(k, exercises[k]));
    json += ",\"score\":" + (passed ? points : "0") + ",\"max_score\":" + points + ",\"status\":\"" +
            (passed ? "passed" : "failed") + "\",\"output\":";
    // Both parts are joined before escaping, so their line breaks reach the reader within one JSON
    // string.
    append_json_string(json, headline(v, "  ") + explanation(v, "  "));
    json += ",\"visibility\":\"visible\"}";
  }
  out.write(json + "]}\n");
}

}  // namespace

void write_report(grade_format format, const std::string& file, const std::vector<exercise>& exercises,
                  const std::vector<verdict>& verdicts, Output& out) {
  switch (format) {
    case grade_format::table: write_table(file, exercises, verdicts, out); break;
    case grade_format::json: write_json(file, exercises, verdicts, out); break;
    case grade_format::gradescope: write_gradescope(exercises, verdicts, out); break;
  }
  // Sends the file's report on now; otherwise a short one would wait in the buffer while further
  // files are graded.
  out.flush();
}

void write_table_total(std::size_t files, std::size_t all_correct, Output& out) {
  // Not flushed here: the line goes out with the next flush, at the latest when out is destroyed.
  out.write(std::to_string(all_correct) + " of " + std::to_string(files) + " files with every answer correct\n");
}

}  // namespace relsql::grade
