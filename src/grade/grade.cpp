#include "grade/grade.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "grade/databases.h"
#include "grade/exercises.h"
#include "grade/rows.h"
#include "grade/verdicts.h"
#include "run/server.h"

namespace relsql::grade {

namespace {

using clock = std::chrono::steady_clock;

// A database the answers run on, its shape, the dialect they are written in
// for it (its place in the grader's list) and the reference's answers on it.
struct graded_database {
  std::string name;  // a server's URL without its password
  std::unique_ptr<Database> db;
  database_shape shape;
  std::size_t dialect = 0;
  std::vector<row_set> expected;  // an entry per exercise
};

std::string counted(std::size_t n, std::string_view what) {
  return std::to_string(n) + " " + std::string(what) + (n == 1 ? "" : "s");
}

// "2 rows missing, 1 row in excess", without a part that is none.
std::string rows_wrong(const difference& d) {
  std::string missing = d.missing.empty() ? "" : counted(d.missing.size(), "row") + " missing";
  std::string extra = d.extra.empty() ? "" : counted(d.extra.size(), "row") + " in excess";
  return missing.empty() ? extra : extra.empty() ? missing : missing + ", " + extra;
}

class Grader {
 public:
  explicit Grader(const grade_request& request) : request_(request) {}

  // The SOURCEs, the tables the statements are checked against, the
  // reference, the random databases and the reference's answers on each;
  // false with the lines saying why.
  bool prepare(std::string& error) {
    server_settings settings{.timeout_seconds = request_.timeout, .ask_password = request_.ask_password};
    for (const std::string& source : request_.sources)
      if (!add_database(masked(source), Database::open(source, error, settings), dialect_for(source), error))
        return false;
    const std::string& first = databases_[0].name;
    if (!databases_[0].db->tables(tables_, error)) return fail(first + ": error: " + error, error);
    if (!read_reference(request_.reference, tables_, dialects_, exercises_, error)) return false;
    value_pools pools;
    if (!pools_of(*databases_[0].db, databases_[0].shape, pools, error)) return fail(first + ": error: " + error, error);
    for (int n = 1; n <= request_.random; ++n) {
      std::string name = "random database " + std::to_string(n) + " of --seed=" + std::to_string(request_.seed);
      if (!add_database(name, random_database(databases_[0].shape, pools, request_.seed, n, error), 0, error))
        return false;
    }
    for (graded_database& d : databases_)
      for (std::size_t k = 0; k < exercises_.size(); ++k) {
        row_set rows;
        if (!run(*d.db, exercises_[k].sql[d.dialect], rows, error))
          return fail("relsql: " + request_.reference + ": the reference's exercise " + std::to_string(k + 1) +
                          " fails on " + d.name + ": " + error,
                      error);
        d.expected.push_back(std::move(rows));
      }
    return true;
  }

  const std::vector<exercise>& exercises() const { return exercises_; }

  // The verdicts on one answer file, an entry per exercise.
  std::vector<verdict> grade_file(const std::string& path) {
    std::vector<std::optional<answer>> answers;
    std::string error;
    std::vector<verdict> verdicts(exercises_.size());
    if (!read_answers(path, tables_, dialects_, exercises_, answers, error)) {
      for (verdict& v : verdicts) v = {.status = verdict::error, .message = error};
      return verdicts;
    }
    for (std::size_t k = 0; k < exercises_.size(); ++k)
      if (answers[k]) verdicts[k] = check(k, *answers[k]);
      else verdicts[k].message = "no answer";
    return verdicts;
  }

 private:
  static bool fail(const std::string& why, std::string& error) {
    error = why;
    return false;
  }

  // The place in dialects_ of the dialect the statements are written in for
  // SOURCE: --dialect's for a server when it is given, else the SOURCE's own.
  std::size_t dialect_for(const std::string& source) {
    server_kind kind = kind_of_source(source);
    std::string dialect(kind != server_kind::none && !request_.dialect.empty() ? request_.dialect : dialect_of(kind));
    auto found = std::find(dialects_.begin(), dialects_.end(), dialect);
    if (found != dialects_.end()) return static_cast<std::size_t>(found - dialects_.begin());
    dialects_.push_back(dialect);
    return dialects_.size() - 1;
  }

  bool add_database(const std::string& name, std::unique_ptr<Database> db, std::size_t dialect, std::string& error) {
    if (!db) {
      if (!error.starts_with("relsql:") && !error.starts_with(name)) error = "relsql: " + name + ": " + error;
      while (!error.empty() && error.back() == '\n') error.pop_back();
      return false;
    }
    db->stop_at(deadline_);
    graded_database d{name, std::move(db), {}, dialect, {}};
    if (!shape_of(*d.db, d.shape, error)) return fail(name + ": error: " + error, error);
    databases_.push_back(std::move(d));
    return true;
  }

  // Runs one statement within the time limit (none when it is 0); what
  // relsql runs itself has none.
  bool run(Database& db, const std::string& sql, row_set& rows, std::string& error) {
    deadline_ = request_.timeout > 0 ? clock::now() + std::chrono::duration_cast<clock::duration>(
                                                          std::chrono::duration<double>(request_.timeout))
                                     : clock::time_point::max();
    bool ran = rows_of(db, sql, rows, error);
    if (!ran) error = clock::now() >= deadline_ ? "stopped after the time limit of " + counted_seconds() + " (--timeout)"
                                                : std::string(db.engine()) + ": " + error;
    deadline_ = clock::time_point::max();
    return ran;
  }

  std::string counted_seconds() const {
    std::string s = std::to_string(request_.timeout);
    s.erase(s.find_last_not_of('0') + 1);
    if (s.ends_with('.')) s.pop_back();
    return s + " s";
  }

  verdict check(std::size_t k, const answer& a) {
    if (!a.error.empty()) return {.status = verdict::error, .message = a.error};
    const exercise& e = exercises_[k];
    std::string rule = broken_rule(e, a);
    for (graded_database& d : databases_) {
      row_set rows;
      std::string error;
      if (!run(*d.db, a.sql[d.dialect], rows, error))
        return {.status = verdict::error, .message = "on " + d.name + ": " + error, .database = d.name};
      difference diff = compare(d.expected[k], rows);
      if (!diff.differs) continue;
      verdict v{.status = verdict::wrong, .database = d.name};
      v.message = "on " + d.name + ": " + (diff.message.empty() ? rows_wrong(diff) : diff.message);
      if (!rule.empty()) v.message += "; and it " + rule;
      if (diff.message.empty()) v.counterexample = counterexample(d, e.sql[0], a.sql[0]);
      v.missing_rows = std::move(diff.missing);
      v.extra_rows = std::move(diff.extra);
      return v;
    }
    if (!rule.empty()) return {.status = verdict::wrong, .message = "the rows are right, but it " + rule};
    return {.status = verdict::correct};
  }

  // The two answers' difference on db: nothing when either fails.
  std::optional<difference> difference_on(Database& db, const std::string& expected, const std::string& answer) {
    row_set e, a;
    std::string error;
    if (!run(db, expected, e, error) || !run(db, answer, a, error)) return std::nullopt;
    return compare(e, a);
  }

  // Deletes what `deletion` deletes if the answers still differ after it
  // (and the foreign keys let it); whether it did.
  bool delete_if_still_wrong(Database& db, const std::string& deletion, const std::string& expected,
                             const std::string& answer) {
    row_set none;
    std::string error;
    rows_of(db, "SAVEPOINT smaller", none, error);
    bool deleted = rows_of(db, deletion, none, error);
    if (deleted) {
      std::optional<difference> d = difference_on(db, expected, answer);
      deleted = d && d->differs;
    }
    if (!deleted) rows_of(db, "ROLLBACK TO smaller", none, error);
    rows_of(db, "RELEASE smaller", none, error);
    return deleted;
  }

  // Deletes rows of the table while the answers still differ: halves,
  // quarters and so on of a large table first, so that it shrinks in few
  // runs, then each row that is left. Whether a row went.
  bool delete_rows(Database& db, const table_definition& t, const std::string& expected, const std::string& answer) {
    row_set rowids;
    std::string error;
    if (!rows_of(db, "SELECT rowid FROM " + sql_name(t.name), rowids, error)) return false;
    std::vector<std::string> ids;
    for (const row& r : rowids.rows) ids.push_back(r[0].substr(1));
    bool deleted = false;
    for (std::size_t size = ids.size() >= 16 ? ids.size() / 2 : 1;; size /= 2) {
      for (std::size_t start = 0; start < ids.size();) {
        std::size_t end = std::min(start + size, ids.size());
        std::string list;
        for (std::size_t k = start; k < end; ++k) list += (k > start ? "," : "") + ids[k];
        if (delete_if_still_wrong(db, "DELETE FROM " + sql_name(t.name) + " WHERE rowid IN (" + list + ")", expected,
                                  answer)) {
          ids.erase(ids.begin() + static_cast<std::ptrdiff_t>(start), ids.begin() + static_cast<std::ptrdiff_t>(end));
          deleted = true;
        } else {
          start = end;
        }
      }
      if (size == 1) return deleted;
    }
  }

  // A copy of d in SQLite made smaller while the answers (in the sqlite
  // dialect) still differ on it, until no single row can go: first whole
  // tables, then in each table (the tables made last first: they refer to
  // the others) blocks of rows, then single rows, until a round deletes
  // nothing. The script that makes it, with the difference in comments;
  // none when the copy of a server's database does not show the difference
  // (the engines differ in what the two answers rely on).
  std::string counterexample(const graded_database& d, const std::string& expected, const std::string& answer) {
    std::string script, error;
    if (!script_of(*d.db, d.shape, script, error)) return "";
    std::unique_ptr<Database> copy = copy_of(script, error);
    if (!copy) return "";
    copy->stop_at(deadline_);
    std::optional<difference> differs = difference_on(*copy, expected, answer);
    if (!differs || !differs->differs) return "";
    const std::vector<table_definition>& tables = d.shape.tables;
    for (auto t = tables.rbegin(); t != tables.rend(); ++t)
      delete_if_still_wrong(*copy, "DELETE FROM " + sql_name(t->name), expected, answer);
    for (bool deleted = true; deleted;) {
      deleted = false;
      for (auto t = tables.rbegin(); t != tables.rend(); ++t) deleted |= delete_rows(*copy, *t, expected, answer);
    }
    std::optional<difference> diff = difference_on(*copy, expected, answer);
    std::string smaller;
    if (!diff || !script_of(*copy, d.shape, smaller, error)) return "";
    std::string notes;
    for (const row& r : diff->missing) notes += "-- missing here:   " + sql_tuple(r) + "\n";
    for (const row& r : diff->extra) notes += "-- in excess here: " + sql_tuple(r) + "\n";
    return notes + smaller;
  }

  const grade_request& request_;
  std::vector<graded_database> databases_;
  schema tables_;
  std::vector<exercise> exercises_;
  // The dialects the statements are translated in: sqlite's first, for
  // SQLite's SOURCEs, the random databases and the counterexamples.
  std::vector<std::string> dialects_{"sqlite"};
  // Of the statement running, read by the databases' progress handlers.
  clock::time_point deadline_ = clock::time_point::max();
};

}  // namespace

int grade(const grade_request& request, Output& out, Output& diagnostics) {
  Grader grader(request);
  std::string error;
  if (!grader.prepare(error)) {
    diagnostics.write(error + "\n");
    diagnostics.flush();
    return 2;
  }
  std::size_t all_correct = 0;
  for (const std::string& file : request.answers) {
    std::vector<verdict> verdicts = grader.grade_file(file);
    bool correct = std::all_of(verdicts.begin(), verdicts.end(), [](const verdict& v) { return v.status == verdict::correct; });
    all_correct += correct;
    write_report(request.format, file, grader.exercises(), verdicts, out);
  }
  if (request.format == grade_format::table && request.answers.size() > 1)
    write_table_total(request.answers.size(), all_correct, out);
  out.flush();
  return all_correct == request.answers.size() ? 0 : 1;
}

}  // namespace relsql::grade
