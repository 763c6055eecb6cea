// The shell of --run at a terminal: the dot commands typed at the prompt in
// place of a statement (.help, .tables, .schema, .mode, .nullvalue,
// .timer, .notation, .connect, .quit) and the settings they change, which
// --run reads before each statement.
#pragma once

#include <string>
#include <string_view>

#include "output/output.h"
#include "run/database.h"
#include "run/line_editor.h"
#include "run/results.h"

namespace relsql {

struct shell_settings {
  result_format mode = result_format::table;
  std::string null_text = {};  // what a table shows for a NULL
  bool timer = false;          // show the time each statement took
  std::string connect_to = {}; // the SOURCE of .connect, which ends the input of the database before
  // The notation the statements are read in, and whether .notation changed
  // it, which ends the input read in the one before.
  std::string notation = "keywords";
  bool notation_changed = false;
};

class dot_commands {
 public:
  // at_prompt: the commands are typed, rather than read from a FILE.
  dot_commands(Database& db, Output& out, Output& diagnostics, shell_settings& settings, bool at_prompt = true)
      : db_(db), out_(out), diagnostics_(diagnostics), settings_(settings), at_prompt_(at_prompt) {}

  // Runs the command of a line that starts with ".": the input goes on but
  // after .quit, with the lines of .read FILE first.
  LineEditor::command_outcome run(std::string_view line);
  // A command line as the history keeps it: without a password.
  static std::string history_form(std::string_view line);

 private:
  void tables();
  void schema_of(std::string_view name);
  void error(std::string_view message);
  std::string read(std::string_view path);

  Database& db_;
  Output& out_;
  Output& diagnostics_;
  shell_settings& settings_;
  bool at_prompt_;
};

}  // namespace relsql
