/*
 * Carries out the dot commands of the shell. run splits a line into a command and its argument,
 * then writes an answer, changes the shared settings or returns text for the input to read next. A
 * new database or notation is not put in place here: run stores the choice in the settings and
 * ends the input with go_on false, which leaves the switch to the caller. Messages about mistakes
 * go through error to the diagnostics, apart from the results.
 */
#include "run/shell.h"

#include <cerrno>
#include <cstring>

#include "check/schema.h"
#include "text/lexical.h"
#include "text/notation.h"

namespace relsql {

namespace {

constexpr std::string_view help =
    ".help              this list\n"
    ".tables            the tables and views of the database\n"
    ".schema [NAME]     the columns of every table, or of NAME, with their types\n"
    ".mode table|csv|json\n"
    "                   how the results are shown\n"
    ".nullvalue TEXT    what a table shows for a NULL (empty at first)\n"
    ".timer on|off      show the time each statement takes\n"
    ".notation [keywords|textbook]\n"
    "                   read the statements after it in that notation (REST, ... or σ, ...)\n"
    ".read FILE         read the statements and commands of FILE here\n"
    ".connect SOURCE    go on with the database of SOURCE: a file, or a server's URL\n"
    ".quit              end relsql\n";

// The line's words: the command, and the rest with the blanks around it
// taken off.
struct command_line {
  // Both are views into the line that was split, so they hold only as long as its text does.
  std::string_view command, rest;
};
// Gives ".mode" and "csv" for "  .mode  csv ". Blanks inside the rest stay, so a file name or NULL
// text may contain them; a line of blanks gives two empty views.
command_line split(std::string_view line) {
  auto blank = [](char c) { return lexical::is_blank(static_cast<unsigned char>(c)); };
  while (!line.empty() && blank(line.front())) line.remove_prefix(1);
  while (!line.empty() && blank(line.back())) line.remove_suffix(1);
  std::size_t end = 0;
  while (end < line.size() && !blank(line[end])) ++end;
  std::string_view rest = line.substr(end);
  while (!rest.empty() && blank(rest.front())) rest.remove_prefix(1);
  return {line.substr(0, end), rest};
}

}  // namespace

// The order of the tests matters: for .read, .connect and .notation the cases that refuse or only
// report come first, and the last branch of each name acts without checking again.
LineEditor::command_outcome dot_commands::run(std::string_view line) {
  auto [command, rest] = split(line);
  if (command == ".quit") return {.go_on = false};
  LineEditor::command_outcome result;
  if (command == ".help") {
    out_.write(help);
  } else if (command == ".tables") {
    tables();
  } else if (command == ".schema") {
    schema_of(rest);
  } else if (command == ".mode") {
    if (auto format = find_format(rest))
      settings_.mode = *format;
    else
      error("the modes are " + result_format_names(", ", " and "));
  } else if (command == ".nullvalue") {
    settings_.null_text = rest;
  } else if (command == ".read" && !at_prompt_) {
    error(".read works at the prompt only");
  } else if (command == ".read") {
    result.input = read(rest);
  } else if (command == ".connect" && !at_prompt_) {
    error(".connect works at the prompt only");
  } else if (command == ".connect" && rest.empty()) {
    error(".connect needs a SOURCE: a database file, an SQL script or a server's URL");
  } else if (command == ".connect") {
    settings_.connect_to = rest;
    result.go_on = false;
  } else if (command == ".notation" && !at_prompt_) {
    error(".notation works at the prompt only; --notation=NAME names the notation of -c and of FILEs");
  } else if (command == ".notation" && rest.empty()) {
    out_.write(settings_.notation + "\n");
  } else if (command == ".notation" && !is_notation(rest)) {
    error("the notations are " + std::string(notation_names));
  } else if (command == ".notation") {
    // Compared before the assignment below, which would make the two equal. Naming the notation
    // already in use therefore changes nothing, and the input goes on.
    settings_.notation_changed = rest != settings_.notation;
    settings_.notation = rest;
    result.go_on = !settings_.notation_changed;
  } else if (command == ".timer") {
    if (rest == "on" || rest == "off")
      settings_.timer = rest == "on";
    else
      error(".timer takes on or off");
  } else {
    error("unknown command " + std::string(command) + "; the commands are:\n" + std::string(help));
  }
  out_.flush();
  return result;
}

// Only .connect can carry a password in its SOURCE, so other lines are kept as typed. The command
// is put together again from its words, which leaves one blank between them.
std::string dot_commands::history_form(std::string_view line) {
  auto [command, rest] = split(line);
  if (command != ".connect") return std::string(line);
  return std::string(command) + " " + masked(rest);
}

// The text of a file, its last line ended; nothing after reporting why it
// cannot be read.
std::string dot_commands::read(std::string_view path) {
  if (path.empty()) {
    error(".read needs a FILE");
    return {};
  }
  std::string text;
  if (!read_file(std::string(path), text)) {
    error(std::string(path) + ": " + std::strerror(errno));
    return {};
  }
  // The line feed keeps the last line from running into the input that follows it. An empty file
  // stays empty and gives the caller the same result as one that cannot be read.
  if (!text.empty() && text.back() != '\n') text += '\n';
  return text;
}

void dot_commands::tables() {
  schema s;
  std::string error_text;
  if (!db_.tables(s, error_text)) return error(error_text);
  std::string line;
  for (const schema::table& t : s.tables) line.append(line.empty() ? "" : "  ").append(t.name);
  out_.write(line + "\n");
}

// A table as "S (S# VARCHAR(3), SNAME VARCHAR(10), ...)", a line each.
void dot_commands::schema_of(std::string_view name) {
  schema s;
  std::string error_text;
  if (!db_.tables(s, error_text)) return error(error_text);
  bool found = false;
  for (const schema::table& t : s.tables) {
    // An empty name, from .schema alone, lets every table through.
    if (!name.empty() && !same_name_but_case(t.name, name)) continue;
    found = true;
    std::string line = t.name + " (";
    for (std::size_t k = 0; k < t.columns.size(); ++k) {
      const schema::column& c = t.columns[k];
      line.append(k ? ", " : "").append(c.name);
      // A column without a declared type is shown by its name alone.
      if (!c.declared.empty()) line.append(" ").append(c.declared);
    }
    out_.write(line + ")\n");
  }
  if (!found) error("no table " + std::string(name) + "; .tables lists them");
}

void dot_commands::error(std::string_view message) {
  // Results still in the buffer go out first, so on a terminal the message appears after the
  // output that came before it.
  out_.flush();
  diagnostics_.write("relsql: ");
  diagnostics_.write(message);
  // Some messages bring their own line feed, as the list of commands in help does, and get no
  // second one.
  if (!message.ends_with('\n')) diagnostics_.put('\n');
  diagnostics_.flush();
}

}  // namespace relsql
