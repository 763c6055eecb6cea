// Diagnostics on standard error, in the form compilers use so that editors
// and CI jump to them: FILE:LINE:COLUMN: error: MESSAGE.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "output/output.h"
#include "relsql/relsql.h"

namespace relsql {

// The name of a severity on standard error: "error", "warning", "note".
std::string_view severity_name(report::severity level);
// The message with what was skipped: the report as a machine reads it,
// hints apart.
std::string full_message(const report& r);

class Diagnostics {
 public:
  // quiet: nothing is written, but errors are still counted. each_at_once:
  // every diagnostic is written out as it comes (where it shares a file or
  // a terminal with the script, so that it stands at its place).
  Diagnostics(Output& out, bool quiet, bool each_at_once = true)
      : out_(out), quiet_(quiet), each_at_once_(each_at_once) {}

  void error(report::kind what, const source_position& at, std::string_view message) {
    write(what, report::severity::error, at, message);
  }
  void warning(report::kind what, const source_position& at, std::string_view message) {
    write(what, report::severity::warning, at, message);
  }
  void write(report::kind what, report::severity level, const source_position& at, std::string_view message) {
    report r;
    r.what = what;
    r.level = level;
    r.at = at;
    r.message = message;
    write(std::move(r));
  }
  // Counts the report, writes its lines, and keeps it where collect asks.
  void write(report r);
  // The lines of a report as they stand on standard error, without the
  // source line and without colour: the text a result gives as its error.
  static std::string lines_of(const report& r);
  // Writes under each report that has its source line that line and a
  // mark under the text it is about, as compilers do.
  // (Lines longer than longest_source_line bytes are left out.)
  void show_source(bool show) { show_source_ = show; }
  static constexpr std::size_t longest_source_line = 240;
  // Colours the place, the severity and the mark, for a terminal.
  void use_colour(bool colour) { colour_ = colour; }
  // Writes the report into the script as its comment, for the kinds the
  // script shows (the abandoned statements and the unterminated comment).
  static void comment(Output& script, const report& r);
  // Both: the report of the scanner, which stands in the script where it
  // was found.
  void write(Output& script, report r) {
    comment(script, r);
    write(std::move(r));
  }
  // Where each report goes too from now on, or nowhere (nullptr).
  void collect(std::vector<report>* reports) { collected_ = reports; }
  // "relsql: N errors, M warnings", when there were any.
  void summary();
  int errors() const { return errors_; }
  // The counts so far, and a return to them, for a statement forgotten.
  struct counts {
    int errors, warnings;
  };
  counts counted() const { return {errors_, warnings_}; }
  void restore(counts c) {
    errors_ = c.errors;
    warnings_ = c.warnings;
  }
  // Writes the lines of the first limit errors only (0: every one); the
  // others are counted, and the summary says how many were not shown.
  void limit_errors(int limit) { error_limit_ = limit; }
  // Whether diagnostics are only counted: their text need not be made.
  bool quiet() const { return quiet_; }

 private:
  Output& out_;
  bool quiet_, each_at_once_;
  int errors_ = 0, warnings_ = 0;
  int error_limit_ = 0, unshown_ = 0;
  bool show_source_ = false, colour_ = false;
  std::vector<report>* collected_ = nullptr;
};

// A text as a diagnostic shows it: printable ASCII and valid UTF-8 as they
// are, every other byte escaped (\x1b), and so are the control characters
// U+0080 to U+009F, so that no control character reaches a terminal. The
// bytes of `kept` (such as a line feed) stay as they are.
std::string shown(std::string_view text, std::string_view kept = {});

}  // namespace relsql
