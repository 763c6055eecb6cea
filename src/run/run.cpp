#include "run/run.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <new>
#include <type_traits>

#include "parser/engine.h"
#include "report/report.h"
#include "sqlgen/dialect.h"

namespace relsql {

namespace {

// Ctrl-C stops the query running: sqlite3_interrupt, and the progress
// handler of Database::stop_when for a query that starts just after it.
// With no query running it ends the run at once (status 130), unless a user
// at a terminal is typing: then it only clears the line.
std::atomic<Database*> running{nullptr};
volatile std::sig_atomic_t interrupted = 0;
static_assert(std::is_same_v<std::sig_atomic_t, int>, "Database::stop_when watches an int");
bool interrupt_ends_run = true;

extern "C" void on_interrupt(int) {
  interrupted = 1;
  if (Database* db = running.load())
    db->interrupt();
  else if (interrupt_ends_run)
    _exit(130);
}

void catch_interrupts(bool at_terminal) {
  interrupt_ends_run = !at_terminal;
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
}

// One statement as --run handles it: everything the parses of it read, up
// to its ";".
struct statement_run {
  source_position at;
  std::string comments, ra;
  bool reported = false;  // relsql reported an error in it
};

class Runner {
 public:
  Runner(Input& in, Output& diagnostics, Database& db, Results& results, bool quiet)
      : in_(in), diagnostics_(diagnostics), db_(db), results_(results), quiet_(quiet),
        script_(script_text_), reported_(reported_text_), reports_(reported_, false),
        parser_(in, script_, *find_dialect("sqlite"), reports_) {
    parser_.collect_sql(sql_);
    db_.stop_when(interrupted);
    in_.keep_text();
    done_ = in_.consumed_offset();
  }

  // Runs the statements up to the end of the input; the number that failed,
  // or -1 when Ctrl-C ended the run.
  int run_all() {
    do {
      run_one(read_statement());
      if (interrupted && interrupt_ends_run) return -1;
    } while (!in_.eof());
    results_.trailing(in_.take_text(done_, in_.consumed_offset()));
    reports_.summary();
    pass_diagnostics();
    return failed_;
  }

 private:
  // Parses one statement: the parses of a broken statement's rest belong to
  // it, up to its ";".
  statement_run read_statement() {
    sql_.clear();
    int errors = reports_.errors();
    parser_.yyparse();
    std::uint64_t start = in_.statement_offset();
    statement_run s;
    s.at = in_.statement_start();
    while (!parser_.statement_ended() && !in_.eof()) parser_.yyparse();
    if (!parser_.statement_ended()) parser_.finish();
    std::uint64_t end = in_.consumed_offset();
    s.comments = in_.take_text(done_, start);
    s.ra = in_.take_text(start, end);
    // A last statement without ";" ends with what the end of input left.
    while (!s.ra.empty() && std::string_view(" \t\r\n").find(s.ra.back()) != std::string_view::npos) s.ra.pop_back();
    done_ = end;
    s.reported = reports_.errors() > errors;
    script_.flush();
    script_text_.clear();  // the translation's own script is not shown
    return s;
  }

  void run_one(const statement_run& s) {
    if (!s.reported && sql_.empty()) {  // ";" alone, or nothing but comments before the end
      results_.trailing(s.comments);
      pass_diagnostics();
      return;
    }
    results_.statement({s.at, s.comments, s.ra, s.reported ? std::string_view() : sql_});
    std::string error;
    if (s.reported) {
      error = trimmed_diagnostics();
    } else {
      interrupted = 0;  // a Ctrl-C at the prompt is not for this query
      running.store(&db_);
      bool ran = db_.query(sql_, results_, error);
      running.store(nullptr);
      if (!ran) {
        error = "sqlite: " + error;
        reports_.error(s.at, error);
        error = trimmed_diagnostics();
      }
    }
    results_.end(error);
    if (!error.empty()) ++failed_;
    pass_diagnostics();
  }

  std::string trimmed_diagnostics() {
    reported_.flush();
    std::string text = reported_text_;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }

  // The diagnostics of the statement go to standard error after its result.
  void pass_diagnostics() {
    reported_.flush();
    if (!quiet_) diagnostics_.write(reported_text_);
    diagnostics_.flush();
    reported_text_.clear();
  }

  Input& in_;
  Output& diagnostics_;
  Database& db_;
  Results& results_;
  bool quiet_;
  std::string script_text_, reported_text_, sql_;
  Output script_, reported_;
  Diagnostics reports_;
  Parser parser_;
  std::uint64_t done_ = 0;  // the offset up to which the input is shown
  int failed_ = 0;
};

int fail(Output& diagnostics, std::string_view message) {
  diagnostics.write(message);
  diagnostics.flush();
  return 2;
}

}  // namespace

int run(Input& in, Output& out, Output& diagnostics, Database& db, const run_request& request) {
  std::unique_ptr<Results> results = Results::make(request.format, out);
  catch_interrupts(in.is_terminal());
  int failed = 0;
  try {
    Runner runner(in, diagnostics, db, *results, request.quiet);
    failed = runner.run_all();
  } catch (const fatal_error& e) {
    return fail(diagnostics, std::string(e.what()) + "\n");
  } catch (const std::bad_alloc&) {
    return fail(diagnostics, "relsql: out of memory\n");
  }
  out.flush();
  if (failed < 0) return 130;
  if (int e = out.failed()) return fail(diagnostics, std::string("relsql: write error: ") + std::strerror(e) + "\n");
  return failed > 0 || in.failed_files() ? 1 : 0;
}

}  // namespace relsql
