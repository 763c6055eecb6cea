/*
 * Turns the comment before a statement into a label, a pairing key, points and operator rules, and
 * pairs the statements of an answer file with the exercises of a reference file. Both readers go
 * through one helper, which translates the file once per dialect, lines the results up by position
 * and only then hands over each statement with all its SQL. The exercises must be read first,
 * because the answers are matched against their keys and count. Rules are stored with the exercise
 * and compared later with the node kinds collected from the answer's tree.
 */
#include "grade/exercises.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>

#include "report/diagnostics.h"

namespace relsql::grade {

namespace {

// The casts matter here and below: the <cctype> functions are undefined for negative values, which
// a plain char may hold for non-ASCII bytes.
bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

std::string lower(std::string_view s) {
  std::string l(s);
  for (char& c : l) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return l;
}

// The text of the comment that ends the comments, if nothing but blanks
// follows it.
std::optional<std::string_view> last_comment(std::string_view comments) {
  std::string_view text = trimmed(comments);
  if (!text.ends_with("*/")) return std::nullopt;
  std::size_t open = text.rfind("/*", text.size() - 2);
  if (open == std::string_view::npos) return std::nullopt;
  return trimmed(text.substr(open + 2, text.size() - open - 4));
}

// The operators a rule may name, in the language's words and the tree's.
const std::map<std::string, tree_node::kind, std::less<>> operator_words = {
    {"divideby", tree_node::division},     {"division", tree_node::division},
    {"minus", tree_node::minus_of},        {"difference", tree_node::minus_of},
    {"union", tree_node::union_of},        {"intersect", tree_node::intersect_of},
    {"intersection", tree_node::intersect_of}, {"times", tree_node::product},
    {"product", tree_node::product},       {"join", tree_node::join},
    {"rest", tree_node::restriction},      {"where", tree_node::restriction},
    {"restriction", tree_node::restriction}, {"projection", tree_node::projection},
};

// One part of a comment between ";": rules when it reads "uses X, Y" or
// "not X", nothing when it is only words about the exercise.
std::vector<operator_rule> rules_of(std::string_view part) {
  std::vector<std::string> words;
  std::string word;
  // The blank added at the end flushes the last word, which would otherwise stay in word.
  for (char c : std::string(part) + " ") {
    if (is_space(c) || c == ',') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (words.size() < 2) return {};
  std::string how = lower(words[0]);
  bool used = how == "uses" || how == "use";
  if (!used && how != "not" && how != "no" && how != "without") return {};
  std::vector<operator_rule> rules;
  for (std::size_t k = 1; k < words.size(); ++k) {
    std::string w = lower(words[k]);
    if (w == "and" || w == "or" || w == "nor") continue;
    auto found = operator_words.find(w);
    // One unknown word drops the whole part, with the rules already collected from it: "not JOIN
    // twice" reads as prose and gives no rule.
    if (found == operator_words.end()) return {};
    rules.push_back({used, found->second, words[k]});
  }
  return rules;
}

// "(2 points)" or "(1 point)" anywhere in the comment; 1 without it.
double points_in(std::string_view text) {
  for (std::size_t open = text.find('('); open != std::string_view::npos; open = text.find('(', open + 1)) {
    std::string rest(text.substr(open + 1));
    char* end = nullptr;
    double n = std::strtod(rest.c_str(), &end);
    // strtod leaves end at the first character after the number, inside rest, so "(2 points)"
    // leaves "points)". A parenthesis that holds something else is passed over and the search goes
    // on to the next one.
    std::string_view after = trimmed(std::string_view(end));
    if (end != rest.c_str() && n >= 0 && (after.starts_with("points)") || after.starts_with("point)"))) return n;
  }
  return 1;
}

std::string key_of(std::string_view label) {
  std::string key = lower(label);
  std::size_t letters = 0;
  while (letters < key.size() && std::isalpha(static_cast<unsigned char>(key[letters]))) ++letters;
  // Leading letters go only when a digit follows them directly: "Q3b" becomes "3b", while "Q-3"
  // stays "q-3".
  if (letters < key.size() && is_digit(key[letters])) key.erase(0, letters);
  return key;
}

// The lines of the statement's first error, without their final line feed.
std::string first_error(const statement_value& s) {
  if (!s.failed)  // no error, and yet no query
    return std::string(s.at.file) + ":" + std::to_string(s.at.line) + ":" + std::to_string(s.at.column) +
           ": error: it gives no query";
  for (const report& r : s.reports)
    if (r.level == report::severity::error) {
      std::string lines = Diagnostics::lines_of(r);
      while (!lines.empty() && lines.back() == '\n') lines.pop_back();
      return lines;
    }
  return "the statement failed";
}

// Reads every statement of the file but the empty ones (";" alone, or
// comments at the end), in order, once in each dialect (the statements are
// the same in each): each(statement, its SQL in each dialect), where the
// statement is the first dialect's, or the first in which it gives no SQL.
template <class Each>
bool each_statement(const std::string& path, const schema& tables, const std::vector<std::string>& dialects,
                    std::string& error, Each each) {
  std::vector<statement_value> read;
  std::vector<std::vector<std::string>> sql;  // a statement's in each dialect
  std::vector<translator> translators;        // kept while their statements' reports are read
  // Room for all translators is made up front, so that adding one never moves those whose
  // statements are still in use.
  translators.reserve(dialects.size());
  std::string file_error;
  for (std::size_t d = 0; d < dialects.size(); ++d) {
    translator& statements =
        translators.emplace_back(translator::of_files({path}, answer_options(tables, dialects[d], file_error)));
    std::size_t n = 0;
    for (statement_value s; statements.next(s);) {
      // Skipped statements take no position, so n counts the same statements in each dialect. A
      // failed one is kept even when its text is empty, so that its error is reported.
      if (!s.failed && s.sql.empty() && (trimmed(s.ra) == ";" || trimmed(s.ra).empty())) continue;
      // The first dialect fixes the list of statements; later ones only add their SQL to it, and
      // anything beyond its end is ignored.
      if (d == 0) read.push_back(s), sql.emplace_back();
      if (n >= read.size()) break;
      // From here on an empty read[n].sql means that at least one dialect gave no SQL, which is
      // what the callers test. Since it is then empty, a later dialect does not replace the first
      // failure.
      if (s.sql.empty() && !read[n].sql.empty()) read[n] = s;  // it fails, or gives no query, in this dialect
      sql[n++].push_back(s.sql);
    }
    // Pads statements this dialect did not reach, so that sql[n][d] exists for each dialect d.
    for (; n < read.size(); ++n) sql[n].emplace_back();
    if (d > 0) continue;
    error = file_error;
    while (!error.empty() && error.back() == '\n') error.pop_back();
    if (statements.failed_files()) return false;
  }
  for (std::size_t n = 0; n < read.size(); ++n) each(read[n], std::move(sql[n]));
  return true;
}

}  // namespace

statement_label label_of(std::string_view comments) {
  statement_label l;
  std::optional<std::string_view> comment = last_comment(comments);
  if (!comment) return l;
  std::string_view text = *comment;
  // For "3. suppliers" the scan takes "3." and the loop below cuts it to "3" and sets ended. "3
  // suppliers" has no such end mark, so it gives no label.
  std::size_t end = 0;
  while (end < text.size() && (is_alnum(text[end]) || text[end] == '.' || text[end] == '_' || text[end] == '-')) ++end;
  std::string_view word = text.substr(0, end);
  bool ended = false;  // by a "." the word ends with
  while (word.ends_with('.')) word.remove_suffix(1), ended = true;
  if (word.empty() || word.size() > 20 || std::none_of(word.begin(), word.end(), is_digit)) return l;
  std::string_view rest = trimmed(text.substr(end));
  // Stepping over the points lets "3 (2 points): suppliers" still find its ":".
  if (rest.starts_with('(')) {  // "(2 points)" after the label
    std::size_t close = rest.find(')');
    if (close != std::string_view::npos && rest.substr(0, close).find("point") != std::string_view::npos)
      rest = trimmed(rest.substr(close + 1));
  }
  if (!rest.empty() && !ended && rest[0] != ':' && rest[0] != ')') return l;
  if (!rest.empty() && (rest[0] == ':' || rest[0] == ')')) rest.remove_prefix(1);
  l.label = std::string(word);
  l.key = key_of(word);
  l.points = points_in(text);
  // The first part is tried too, so "3: uses JOIN" gives a rule. Without a further ";" stop is the
  // end of rest, and start then passes it and ends the loop.
  for (std::size_t start = 0; start <= rest.size();) {
    std::size_t stop = std::min(rest.find(';', start), rest.size());
    for (operator_rule& r : rules_of(rest.substr(start, stop - start))) l.rules.push_back(std::move(r));
    start = stop + 1;
  }
  return l;
}

// The options keep a pointer to tables and a reference to file_error, so both must outlive any
// translator made from them.
translation_options answer_options(const schema& tables, const std::string& dialect, std::string& file_error) {
  return {.dialect = dialect,
          .file_error = [&file_error](std::string_view line) { file_error += line; },
          .tables = &tables};
}

bool read_reference(const std::string& path, const schema& tables, const std::vector<std::string>& dialects,
                    std::vector<exercise>& exercises, std::string& error) {
  std::string failures;
  bool read = each_statement(path, tables, dialects, error, [&](const statement_value& s, std::vector<std::string> sql) {
    // Failures are gathered over the whole file, so one run reports them all. The failing
    // statements are added to exercises as well, so the list is of use only when the result is
    // true.
    if (s.sql.empty()) failures += first_error(s) + "\n";
    exercises.push_back({label_of(s.comments), s.ra, std::move(sql)});
  });
  if (!read) return false;
  error = failures;
  while (!error.empty() && error.back() == '\n') error.pop_back();
  if (error.empty() && exercises.empty()) error = path + ": no statement to grade against";
  return error.empty();
}

bool read_answers(const std::string& path, const schema& tables, const std::vector<std::string>& dialects,
                  const std::vector<exercise>& exercises, std::vector<std::optional<answer>>& answers,
                  std::string& error) {
  answers.assign(exercises.size(), std::nullopt);
  std::size_t place = 0;
  return each_statement(path, tables, dialects, error, [&](const statement_value& s, std::vector<std::string> sql) {
    std::string key = label_of(s.comments).key;
    auto labelled = std::find_if(exercises.begin(), exercises.end(),
                                 [&key](const exercise& e) { return !key.empty() && e.label.key == key; });
    // A label that names no exercise falls back to the place as well. Labelled statements also
    // advance place, so the third statement, if unlabelled, stands for the third exercise whatever
    // labels came before.
    std::size_t k = labelled != exercises.end() ? static_cast<std::size_t>(labelled - exercises.begin()) : place;
    ++place;
    // Statements past the last exercise are dropped, and so is a second answer to one exercise,
    // even when the first one holds an error.
    if (k >= answers.size() || answers[k]) return;
    answer a{s.ra, std::move(sql), s.sql.empty() ? first_error(s) : "", {}};
    for (const tree_node& n : s.tree.nodes) a.operators.push_back(n.op);
    answers[k] = std::move(a);
  });
}

std::string broken_rule(const exercise& e, const answer& a) {
  for (const operator_rule& r : e.label.rules) {
    bool uses = std::find(a.operators.begin(), a.operators.end(), r.op) != a.operators.end();
    // Either mismatch breaks the rule: a required operator that is absent or a forbidden one that
    // is present. The message has no subject, as the caller puts "it" before it.
    if (uses != r.used) return std::string(r.used ? "must use " : "must not use ") + r.word;
  }
  return "";
}

}  // namespace relsql::grade
