#include "run/run.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <new>
#include <type_traits>

#include "report/report.h"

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

class Runner {
 public:
  Runner(translator& statements, Output& out, Output& diagnostics, Database& db, const run_request& request)
      : out_(out), diagnostics_(diagnostics), db_(db), format_(request.format),
        results_(Results::make(request.format, out)), quiet_(request.quiet), shell_(request.shell),
        statements_(statements) {
    db_.stop_when(interrupted);
  }

  // Runs the statements up to the end of the input; the number that failed,
  // or -1 when Ctrl-C ended the run.
  int run_all() {
    statement_value s;
    while (statements_.next(s)) {
      run_one(s);
      if (interrupted && interrupt_ends_run) return -1;
    }
    results_->trailing(statements_.trailing());
    pass_diagnostics();
    return failed_;
  }

 private:
  void run_one(const statement_value& s) {
    if (s.dropped) return;  // Ctrl-C at the prompt took it back
    follow_the_shell();
    if (!s.failed && s.sql.empty()) {  // ";" alone, or nothing but comments before the end
      results_->trailing(s.comments);
      pass_diagnostics();
      return;
    }
    results_->statement(s);
    std::string error;
    if (s.failed) {
      error = error_of(s.reports);
    } else {
      interrupted = 0;  // a Ctrl-C at the prompt is not for this query
      running.store(&db_);
      auto started = std::chrono::steady_clock::now();
      bool ran = db_.query(s.sql, *results_, error);
      std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
      running.store(nullptr);
      if (shell_ && shell_->timer) timing_ = "Run time: " + std::to_string(took.count()) + " s\n";
      if (!ran) {
        report engine{.what = report::kind::engine, .at = s.at, .message = std::string(db_.engine()) + ": " + error};
        statements_.report_error(s.at, engine.message);
        error = error_of(s.reports, &engine);
      }
    }
    results_->end(error);
    if (!error.empty()) ++failed_;
    pass_diagnostics();
    if (!timing_.empty()) {  // on standard error, which no result format reads
      out_.flush();
      diagnostics_.write(timing_);
      diagnostics_.flush();
      timing_.clear();
    }
  }

  // What the dot commands set since the last statement: another result
  // format, and the text of a NULL.
  void follow_the_shell() {
    if (!shell_) return;
    if (shell_->mode != format_) {
      out_.flush();
      format_ = shell_->mode;
      results_ = Results::make(format_, out_);
    }
    results_->null_text(shell_->null_text);
  }

  // The statement's reports as its result's error, the lines standard
  // error shows of them (which still get them after the result).
  static std::string error_of(const std::vector<report>& reports, const report* last = nullptr) {
    std::string text;
    for (const report& r : reports) text += Diagnostics::lines_of(r);
    if (last) text += Diagnostics::lines_of(*last);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }

  // The diagnostics of the statement go to standard error after its result.
  void pass_diagnostics() {
    std::string lines = statements_.take_diagnostics();
    if (!quiet_) diagnostics_.write(lines);
    diagnostics_.flush();
  }

  Output& out_;
  Output& diagnostics_;
  Database& db_;
  result_format format_;
  std::unique_ptr<Results> results_;
  bool quiet_;
  const shell_settings* shell_;
  std::string timing_;  // of the statement run last, when the timer is on
  translator& statements_;

  int failed_ = 0;
};

int fail(Output& diagnostics, std::string_view message) {
  diagnostics.write(message);
  diagnostics.flush();
  return 2;
}

}  // namespace

int run(translator& statements, Output& out, Output& diagnostics, Database& db, const run_request& request) {
  catch_interrupts(statements.at_terminal());
  int failed = 0;
  try {
    Runner runner(statements, out, diagnostics, db, request);
    failed = runner.run_all();
  } catch (const fatal_error& e) {
    return fail(diagnostics, std::string(e.what()) + "\n");
  } catch (const std::bad_alloc&) {
    return fail(diagnostics, "relsql: out of memory\n");
  }
  out.flush();
  if (failed < 0) return 130;
  if (int e = out.failed()) return fail(diagnostics, std::string("relsql: write error: ") + std::strerror(e) + "\n");
  return failed > 0 || statements.failed_files() ? 1 : 0;
}

}  // namespace relsql
