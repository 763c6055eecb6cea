// Lines typed at a terminal for --run: prompts on standard error, line
// editing and a history kept in ~/.relsql_history, through libedit; Tab
// turns a backslash name ("\sigma") into its symbol (σ).
#pragma once

#include <functional>
#include <string>
#include <string>
#include <string_view>

#include "text/lexical.h"

struct editline;
struct history;

namespace relsql {

struct edit_library;

class LineEditor {
 public:
  // Throws fatal_error when libedit cannot be loaded. A line typed where a
  // statement may start and beginning with "." goes to command, not to the
  // statements; when command returns false, the input ends.
  // Ctrl-C while a statement goes on drops it: the editor ends it with a
  // NUL byte, the end marker, after calling drop, which tells the reader
  // to forget it.
  // A command may hand back lines to read before the next one typed.
  struct command_outcome {
    bool go_on = true;
    std::string input = {};
  };
  // history_form gives a command's line as the history keeps it.
  explicit LineEditor(std::function<command_outcome(std::string_view)> command = {},
                      std::function<void()> drop = {},
                      std::function<std::string(std::string_view)> history_form = {});
  ~LineEditor();
  LineEditor(const LineEditor&) = delete;
  LineEditor& operator=(const LineEditor&) = delete;

  // The next line with its line feed; false at Ctrl-D. The prompt is
  // "relsql> ", or "   ...> " while a statement continues. Each statement
  // goes into the history whole, its lines as typed.
  bool read_line(std::string& line);
  // The prompt from here on: "NAME> " and "...> " under its end, or
  // relsql's for an empty NAME.
  void name_prompt(std::string_view name);

 private:
  static char* prompt(editline* el);
  bool read_raw(std::string& line);
  void remember(const std::string& entry);

  const edit_library* edit_;
  editline* el_;
  history* history_;
  std::string history_file_;
  std::function<command_outcome(std::string_view)> command_;
  std::string queued_;  // what a command handed back, read before the terminal
  std::function<void()> drop_;
  std::function<std::string(std::string_view)> history_form_;
  std::string first_prompt_ = "relsql> ", more_prompt_ = "   ...> ";
  lexical::statement_progress progress_{.line_comments = true};  // of the lines read, as the scanner reads them
  std::string statement_;                  // its lines read so far, for the history
};

}  // namespace relsql
