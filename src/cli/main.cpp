// relsql: translates relational-algebra statements into an SQL script.
// Without operands it is a filter from standard input to standard output;
// FILE operands are read in order as one input.
#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "grade/grade.h"
#include "parser/translate.h"
#include "report/report.h"
#include "run/line_editor.h"
#include "run/run.h"
#include "run/server.h"
#include "sqlgen/dialect.h"
#include "text/notation.h"

namespace {

// --help writes this text as it stands, line breaks and indentation included. It is kept by hand,
// so a new option needs its line here as well as its entry in long_options and its case in main.
// The raw string ends at the first closing bracket followed by a double quote, so the text must
// not contain that pair.
constexpr std::string_view usage =
    R"(Usage: relsql [OPTION]... [FILE]...
Translate relational-algebra statements into an SQL script.

With no FILE, or when FILE is -, read standard input. Several FILEs are read
in order as one input, as if concatenated. The script goes to standard output.

Options (a value may also be the next word, as in --dialect NAME, and a
long option may be shortened while it stays unambiguous):
  --dialect=NAME  write SQL for NAME:
      oracle      the default: a script for a line-oriented client that knows
                  "set echo on" and MINUS, names as written
      standard    ISO SQL; postgresql, sqlite, mysql (MariaDB 10.3+, MySQL
                  8.0.31+), duckdb: SQL for that engine
                  All but oracle write plain SQL with no client command:
                    names that are no plain identifier are quoted:
                      SP.S#  becomes  SP."S#"  (SP.`S#` in mysql)
                    MINUS becomes EXCEPT, count (*) becomes count(*)
                    every derived table gets an alias ending in _:
                      REST((A): R) WHERE A=1  reads  ... from (...) t_ WHERE
                    a bare relation is a query:  S;  gives  Select distinct *
                      from S;
                    a division that cannot be made, and a field list alone
                      in brackets, give a comment instead of a statement
                  sqlite also makes a set operand in brackets a derived table:
                    (A UNION B) MINUS C  gives  Select * from (...) u_ EXCEPT
  --notation=NAME read the statements in NAME: keywords (the default: REST,
                  (A, B): R, JOIN ... WHERE, TIMES, DIVIDEBY, UNION,
                  INTERSECT, MINUS) or textbook (σ, π, ρ, γ, ⨝, ⟕, ⟖, ⟗, ⋉,
                  ⋊, ▷, ×, ÷, ∪, ∩, −, ←; or their ASCII words, sigma, pi,
                  natural join, ..., or backslash names, \sigma, \bowtie,
                  ...), see below
  --run=SOURCE    run each statement on an embedded SQLite database and show
                  its answer; SOURCE is an SQL script (NAME.sql) run into a
                  fresh in-memory database, or a database file, opened
                  read-only. The statements are translated for sqlite. At a
                  terminal, statements are read with line editing and history
                  (~/.relsql_history) and run as each ";" is entered;
                  .help lists the shell's commands (.tables, .schema, .mode,
                  .nullvalue, .timer, .notation, .read, .connect, .quit)
                  SOURCE may also be a server's URL, and the statements are
                  then translated for it (unless --dialect says otherwise):
                    postgresql://USER:PASSWORD@HOST:PORT/DATABASE?PARAMS
                      (or postgres://, or "host=H dbname=D ..."), with
                      libpq's PG* variables and ~/.pgpass
                    mariadb://USER:PASSWORD@HOST:PORT/DATABASE (or mysql://),
                      with ~/.my.cnf's [client] group, MYSQL_HOST and
                      MYSQL_TCP_PORT
                  each statement in a read-only transaction, its rows
                  streamed; a terminal asks for a password the URL lacks
  --timeout=SECONDS
                  with --run on a server, and with --grade: how long a
                  statement may run (default 10, 0 for no limit)
  --schema=SOURCE check each statement against the tables of SOURCE (a script,
                  a database file or a server's URL, as for --run; --run's
                  SOURCE is checked against too): a relation, field or
                  qualifier they lack is an error at its name, with the
                  names that would fit;
                  set operands of other field counts are errors, of other
                  types warnings, and so are comparisons of text with
                  numbers. The oracle script stays the same; in the other
                  dialects a statement with an error becomes its comment
  --grade=REFERENCE ANSWERS...
                  grade each ANSWERS file against the statements of the file
                  REFERENCE: answer k answers reference statement k, or the
                  one whose label it has (/* 3: ... */, /* Q3 */); each is
                  run on every --run=SOURCE (one at least; a server's URL in
                  its dialect, or --dialect's) and on random SQLite
                  databases with the first SOURCE's tables, and compared as
                  a set of rows; a wrong one is shown with a small database
                  on which it differs, an SQL script for SQLite.
                  --format=table (the default), json or gradescope (a
                  Gradescope results.json, for one ANSWERS file)
  --random=N      with --grade: N random databases (default 20, 0 for none)
  --seed=S        with --grade: the random databases' seed (default 1)
  -c, --command=STATEMENTS
                  translate (with --run, run) these statements in place of
                  standard input or FILEs, as sh -c and psql -c do; several
                  are read in order
  --format=FORMAT without --run: sql (the default, the script) or json
                  (JSON Lines, an object per statement: file, line, column,
                  end_line, end_column, ra, sql, fields, tree,
                  diagnostics);
                  with --run: table (the default), csv or json (an object
                  per statement with its fields, tree, columns and rows)
  --error-limit=N write the diagnostics of the first N errors only (default
                  20, 0 for all), then how many more there were; the script
                  keeps every report and the summary counts them all
  --color=WHEN    colour the diagnostics: auto (the default: when standard
                  error is a terminal and NO_COLOR is not set), always or
                  never
  -q, --quiet     write no diagnostics on standard error (fatal errors still)
  --strict        exit with status 1 when an error was reported
  -h, --help      display this help and exit
  --version       output version information and exit
  --              end of options; every argument after it is a FILE

The language at a glance (each statement ends with ";"):
  R;  R r;                           a relation, with an alias
  (A, B x): R;                       projection, with a column alias
  REST(R) WHERE A = 1 AND B <> 'x';  restriction (= <> < <= > >=)
  R WHERE A > 1;                     restriction of any expression
  R JOIN S WHERE R.A = S.A;          join (two or more operands)
  R UNION S;  R INTERSECT S;  R MINUS S;
  R TIMES S;                         cross product
  (A, B): R DIVIDEBY (B): S;         division
  (R UNION S) x;  [R];               brackets, an alias after them
  /* comment */                      copied into the script (in plain SQL
                                     -- to the end of the line too)
Operators bind from loosest to tightest: UNION, INTERSECT, MINUS, TIMES,
DIVIDEBY; all group from the left. Keywords are all upper or all lower case.

The textbook notation (--notation=textbook):
  σ CITY = 'Paris' ∧ ¬(STATUS < 10) (S);   selection (∧ ∨ ¬, = ≠ < ≤ > ≥)
  π SNAME, CITY → TOWN (S);                projection, with a new name
  ρ X (S);  ρ NAME ← SNAME (S);            rename a relation, or fields
  S ⨝ SP;  S ⨝_{S.S# = SP.S#} SP;          natural join, theta join
  S ⟕ SP;  S ⟖ SP;  S ⟗ SP;                left, right, full outer joins
  S ⋉ SP;  S ⋊ SP;  S ▷ SP;                semijoins, antijoin
  S × P;  R ÷ S;  R ∪ S;  R ∩ S;  R − S;   product, division, set operators
  γ P#; sum(QTY) → T (SP);                 grouping with aggregates
  L ← σ CITY = 'London' (S);  π SNAME (L); a name for the statements after it
  An operator's argument may be a subscript: σ_{CITY = 'Paris'}(S). Joins,
  products, divisions and semijoins bind tightest, then ∩, then ∪ and −.

Diagnostics: every report in the script is also a line on standard error,
  FILE:LINE:COLUMN: error: MESSAGE, with what was expected; a last line
  counts them: relsql: N errors, M warnings.

Exit status:
  0  the input was translated (syntax errors are reported in the script);
     with --run: every statement ran
  1  a FILE could not be read, or with --strict an error was reported;
     with --run: a statement failed
  2  usage error, read error or write error; with --run: SOURCE failed
  130  with --run, not at a terminal: Ctrl-C
  With --grade: 0 every answer is correct, 1 one is not, 2 usage error or a
  SOURCE or the REFERENCE failed
)";

int usage_error(relsql::Output& diagnostics, std::string_view what) {
  diagnostics.write("relsql: ");
  diagnostics.write(what);
  diagnostics.write("\nTry 'relsql --help' for more information.\n");
  return 2;
}

// The names --format takes outside --grade: the script's, then --run's.
std::string format_names() { return "sql " + relsql::result_format_names(" ", " "); }

// Names as a message lists them: "a, b or c".
std::string either(std::span<const std::string_view> names) {
  std::string list;
  for (std::size_t k = 0; k < names.size(); ++k)
    list.append(k == 0 ? "" : k + 1 == names.size() ? " or " : ", ").append(names[k]);
  return list;
}

// The values --color takes, and the formats of --grade's report with
// their names: each list serves the option's reading and its messages.
constexpr std::string_view color_values[] = {"auto", "always", "never"};
constexpr std::pair<std::string_view, relsql::grade::grade_format> grade_formats[] = {
    {"table", relsql::grade::grade_format::table},
    {"json", relsql::grade::grade_format::json},
    {"gradescope", relsql::grade::grade_format::gradescope},
};
std::string grade_format_names() {
  std::vector<std::string_view> names;
  for (const auto& [name, format] : grade_formats) names.push_back(name);
  return either(names);
}

// The long options; the codes of those without a short form lie above any
// character.
enum option_code {
  dialect_option = 256, run_option, schema_option, format_option, strict_option, version_option, error_limit_option,
  color_option, grade_option, random_option, seed_option, timeout_option, notation_option,
};
constexpr ::option long_options[] = {
    {"dialect", required_argument, nullptr, dialect_option}, {"run", required_argument, nullptr, run_option},
    {"schema", required_argument, nullptr, schema_option},   {"format", required_argument, nullptr, format_option},
    {"quiet", no_argument, nullptr, 'q'},                    {"strict", no_argument, nullptr, strict_option},
    {"help", no_argument, nullptr, 'h'},                     {"version", no_argument, nullptr, version_option},
    {"error-limit", required_argument, nullptr, error_limit_option}, {"command", required_argument, nullptr, 'c'},
    {"color", required_argument, nullptr, color_option},     {"grade", required_argument, nullptr, grade_option},
    {"random", required_argument, nullptr, random_option},   {"seed", required_argument, nullptr, seed_option},
    {"timeout", required_argument, nullptr, timeout_option}, {"notation", required_argument, nullptr, notation_option},
    {nullptr, 0, nullptr, 0},
};

// The usage error of an option that is none, or the abbreviation of
// several.
std::string unrecognized(std::string_view option) {
  if (option.starts_with("--")) {
    std::string_view name = option.substr(2, option.find('=') - 2);
    std::string matches;
    for (const ::option* o = long_options; o->name; ++o)
      if (!name.empty() && std::string_view(o->name).starts_with(name)) matches.append(" '--").append(o->name).append("'");
    if (matches.find(' ', 1) != std::string::npos)
      return std::string("option '").append(option).append("' is ambiguous; possibilities:").append(matches);
  }
  return std::string("unrecognized option '").append(option).append("'");
}

// An option's SOURCE that is another option, as in --run -c 'S;', where
// getopt took -c for the SOURCE: unless a file has that name, false with
// the usage error in err.
bool source_of_option(std::string_view option, std::string_view value, std::string* err) {
  struct stat file;
  if (!value.starts_with('-') || value == "-" || ::stat(std::string(value).c_str(), &file) == 0) return true;
  *err = std::string("option '").append(option).append("' needs a SOURCE before '").append(value).append("'");
  return false;
}

// The usage error of an option whose value is missing at the end of the
// command line.
std::string missing_value(int option) {
  switch (option) {
    case dialect_option: return "option '--dialect' needs a NAME: " + relsql::dialect_names();
    case notation_option: return "option '--notation' needs a NAME: " + std::string(relsql::notation_names);
    case run_option: return "option '--run' needs a SOURCE";
    case schema_option: return "option '--schema' needs a SOURCE";
    case error_limit_option: return "option '--error-limit' needs a number";
    case color_option: return "option '--color' needs " + either(color_values);
    case timeout_option: return "option '--timeout' needs a number of SECONDS";
    case 'c': return "option '-c' needs the STATEMENTS";
    case grade_option: return "option '--grade' needs a REFERENCE";
    case random_option: return "option '--random' needs a number";
    case seed_option: return "option '--seed' needs a number";
    default: return "option '--format' needs a FORMAT: " + format_names();
  }
}

}  // namespace

// Whether diagnostics must be written out one by one: standard error is a
// terminal, or it shares a file or pipe with the script, where their order
// shows. (/dev/null for both needs no order.)
bool diagnostics_at_once() {
  // A terminal is settled first, so the character devices excluded at the end are others. Same
  // device and inode means the same file or pipe, as after "> log 2>&1". When fstat fails the
  // answer is yes, which keeps the order at the price of more writes.
  struct stat out, err;
  if (isatty(STDERR_FILENO) == 1) return true;
  if (fstat(STDOUT_FILENO, &out) != 0 || fstat(STDERR_FILENO, &err) != 0) return true;
  return out.st_dev == err.st_dev && out.st_ino == err.st_ino && !S_ISCHR(err.st_mode);
}

// What positions call the statements given with -c.
constexpr std::string_view command_name = "<command>";

// Where the line of a file that cannot be read goes: diagnostics, at once.
std::function<void(std::string_view)> file_error_to(relsql::Output& diagnostics) {
  // The returned function holds a reference, so the Output must outlive the options or Input that
  // keep the function. Here it is main's own, which lasts until the program returns.
  return [&diagnostics](std::string_view line) {
    diagnostics.write(line);
    diagnostics.flush();
  };
}

// --run: the database first, so that nothing runs when it fails; standard
// input at a terminal is read through the line editor.
// The database of SOURCE, and its tables in tables; nothing after writing
// why to diagnostics.
std::unique_ptr<relsql::Database> open_database(const std::string& source, relsql::schema& tables,
                                                relsql::Output& diagnostics, const relsql::server_settings& server) {
  std::string error;
  std::unique_ptr<relsql::Database> db = relsql::Database::open(source, error, server);
  if (db && !db->tables(tables, error)) {
    error = relsql::masked(source) + ": error: " + error + "\n";
    db.reset();
  }
  if (!db) diagnostics.write(error);
  return db;
}

// What --run needs besides its SOURCE: the dialect given (none: the
// SOURCE's own), the tables of --schema, the server's settings.
struct run_setup {
  const relsql::sql_dialect* dialect = nullptr;
  std::string_view notation = "keywords";
  const relsql::schema* tables = nullptr;
  relsql::server_settings server;
};

// The dialect the statements are written in for SOURCE.
std::string_view dialect_for(const std::string& source, const run_setup& setup) {
  return setup.dialect ? setup.dialect->name : relsql::dialect_of(relsql::kind_of_source(source));
}

// The dot commands of lines read from files: each runs in its place among
// the statements.
void run_dot_commands_of_lines(relsql::translation_options& options, relsql::dot_commands& commands,
                               relsql::lexical::statement_progress& progress) {
  options.each_line = [&commands, &progress](std::string& line) {
    std::size_t first = line.find_first_not_of(" \t\r\n");
    if (progress.complete() && first != std::string::npos && line[first] == '.') {
      bool go_on = commands.run(line).go_on;
      line.assign(1, '\n');  // in place of the command, so that lines keep their numbers
      return go_on;
    }
    progress.read(line);
    return true;
  };
}

// The statements of -c and its dot commands, each where it stands: the
// statements between two commands are run as one text, after as many line
// feeds as lines came before them, so that they keep their line numbers.
int run_command(const std::string& command, relsql::translation_options& options, relsql::Database& db,
                relsql::Output& out, relsql::Output& diagnostics, const relsql::run_request& request) {
  relsql::shell_settings settings{.mode = request.format};
  relsql::dot_commands commands(db, out, diagnostics, settings, false);
  relsql::run_request command_request = request;
  command_request.shell = &settings;
  relsql::lexical::statement_progress progress{.line_comments = true};
  std::string statements;
  std::size_t lines = 0;
  int status = 0;
  auto run_statements = [&] {
    if (statements.find_first_not_of(" \t\r\n") != std::string::npos) {
      relsql::translator t = relsql::translator::of_text(statements, options, std::string(command_name));
      status = std::max(status, relsql::run(t, out, diagnostics, db, command_request));
    }
    statements.assign(lines, '\n');
  };
  for (std::size_t start = 0; start < command.size();) {
    std::size_t end = std::min(command.find('\n', start), command.size());
    std::string line = command.substr(start, end + 1 - start);  // with its line feed, if it has one
    start = end + 1;
    ++lines;
    std::size_t first = line.find_first_not_of(" \t\r\n");
    if (progress.complete() && first != std::string::npos && line[first] == '.') {
      run_statements();
      if (!commands.run(line).go_on) return status;
      continue;
    }
    progress.read(line);
    statements += line;
  }
  run_statements();
  return status;
}

// The shell: statements and dot commands typed at the prompt, which names
// the server's database. .connect ends the statements of one database and
// starts those of the next; a database that cannot be opened leaves the
// shell on the one before.
int run_shell(std::string source, std::unique_ptr<relsql::Database> db, relsql::schema own_tables,
              relsql::translation_options& options, const run_setup& setup, relsql::Output& out,
              relsql::Output& diagnostics, const relsql::run_request& request) {
  try {
    relsql::shell_settings settings{.mode = request.format, .notation = std::string(setup.notation)};
    relsql::dot_commands* commands = nullptr;  // those of the database of the moment
    relsql::translator* reading = nullptr;    // the statements, once they are made
    relsql::LineEditor editor([&commands](std::string_view line) { return commands->run(line); },
                              [&reading] { reading->drop_statement(); }, relsql::dot_commands::history_form);
    int status = 0;
    for (;;) {
      {
        relsql::dot_commands these(*db, out, diagnostics, settings);
        commands = &these;
        editor.name_prompt(db->server_database());
        std::string dialect(dialect_for(source, setup));
        options.dialect = dialect;
        options.notation = settings.notation;
        options.tables = setup.tables ? setup.tables : &own_tables;
        auto statements =
            relsql::translator::of_lines([&editor](std::string& line) { return editor.read_line(line); }, options);
        reading = &statements;
        relsql::run_request shell_request = request;
        shell_request.shell = &settings;
        status = std::max(status, relsql::run(statements, out, diagnostics, *db, shell_request));
      }
      if (std::exchange(settings.notation_changed, false) && settings.connect_to.empty()) continue;
      if (settings.connect_to.empty()) return status;
      std::string next = std::exchange(settings.connect_to, {});
      relsql::schema next_tables;
      if (auto next_db = open_database(next, next_tables, diagnostics, setup.server)) {
        db = std::move(next_db);
        own_tables = std::move(next_tables);
        source = next;
      }
      diagnostics.flush();
    }
  } catch (const relsql::fatal_error& e) {
    diagnostics.write(e.what());
    diagnostics.write("\n");
    return 2;
  }
}

int run(const std::string& source, std::vector<std::string>& files, const std::optional<std::string>& command,
        const run_setup& setup, relsql::Output& out, relsql::Output& diagnostics,
        const relsql::run_request& request) {
  relsql::schema own_tables;
  std::unique_ptr<relsql::Database> db = open_database(source, own_tables, diagnostics, setup.server);
  if (!db) return 2;
  std::string dialect(dialect_for(source, setup));
  relsql::translation_options options{.dialect = dialect,
                                      .notation = setup.notation,
                                      .file_error = file_error_to(diagnostics),
                                      .tables = setup.tables ? setup.tables : &own_tables,
                                      .show_source = true,
                                      .colour = request.colour,
                                      .error_limit = request.error_limit};
  if (command) return run_command(*command, options, *db, out, diagnostics, request);
  bool standard_input = files.empty() || (files.size() == 1 && files[0] == "-");
  if (!standard_input) {  // the files' dot commands run in their place among the statements
    relsql::shell_settings settings{.mode = request.format};
    relsql::dot_commands commands(*db, out, diagnostics, settings, false);
    relsql::lexical::statement_progress progress{.line_comments = true};
    run_dot_commands_of_lines(options, commands, progress);
    relsql::translator statements = relsql::translator::of_files(std::move(files), options);
    relsql::run_request file_request = request;
    file_request.shell = &settings;
    return relsql::run(statements, out, diagnostics, *db, file_request);
  }
  if (isatty(STDIN_FILENO) == 1)  // a user types: the shell, with its dot commands
    return run_shell(source, std::move(db), std::move(own_tables), options, setup, out, diagnostics, request);
  relsql::translator statements = relsql::translator::of_descriptor(STDIN_FILENO, options);
  return relsql::run(statements, out, diagnostics, *db, request);
}

// A whole number in value, or false with a usage error naming the option.
template <class Number>
bool parse_number(std::string_view option, std::string_view value, Number& n, std::string* err) {
  auto [end, problem] = std::from_chars(value.data(), value.data() + value.size(), n);
  if (!value.empty() && problem == std::errc() && end == value.data() + value.size() && n >= 0) return true;
  *err = std::string("option '--").append(option).append("' needs a number, not '").append(value).append("'");
  return false;
}

// A number of seconds in value, or false with a usage error.
bool parse_timeout(std::string_view value, double& seconds, std::string* err) {
  auto [end, problem] = std::from_chars(value.data(), value.data() + value.size(), seconds);
  if (!value.empty() && problem == std::errc() && end == value.data() + value.size() && seconds >= 0 &&
      std::isfinite(seconds))
    return true;
  *err = std::string("option '--timeout' needs a number of SECONDS, not '").append(value).append("'");
  return false;
}

// What the command line asks for, each option read once: the dialect
// already looked up, the format by name and as --run's results.
struct options {
  enum action { work, help, version } action = work;
  const relsql::sql_dialect* dialect = &relsql::default_dialect();
  bool dialect_given = false;
  std::string_view notation = "keywords";
  std::optional<std::string> source, schema_source;  // of --run and --schema
  std::string format_name;
  std::optional<relsql::result_format> format;  // of --run's results
  std::optional<std::string> command;           // the statements of -c
  std::string_view color = "auto";
  std::optional<std::string> reference;  // of --grade
  relsql::grade::grade_request grading;
  bool random_data_given = false;  // --random or --seed
  double timeout_seconds = 10;
  int error_limit = 20;
  bool quiet = false, strict = false;
  std::vector<std::string> files;
};

// One option with its value into o; false with the usage error in err.
bool parse_option(int option, std::string_view value, const char* word, options& o, std::string* err) {
  switch (option) {
    case dialect_option:
      o.dialect_given = true;
      o.dialect = relsql::find_dialect(value);
      if (value.empty()) *err = "option '--dialect' needs a NAME: " + relsql::dialect_names();
      else if (!o.dialect)
        *err = std::string("unknown dialect '").append(value).append("'; the dialects are: ") + relsql::dialect_names();
      return o.dialect != nullptr;
    case notation_option:
      if (!relsql::is_notation(value)) {
        *err = value.empty() ? "option '--notation' needs a NAME: " + std::string(relsql::notation_names)
                             : std::string("unknown notation '").append(value).append("'; the notations are: ") +
                                   std::string(relsql::notation_names);
        return false;
      }
      o.notation = value;
      return true;
    case schema_option:
      if (value.empty()) *err = "option '--schema' needs a SOURCE";
      if (value.empty() || !source_of_option("--schema", value, err)) return false;
      o.schema_source = value;
      return true;
    case run_option:
      if (value.empty()) *err = "option '--run' needs a SOURCE";
      if (value.empty() || !source_of_option("--run", value, err)) return false;
      o.source = value;
      o.grading.sources.emplace_back(value);
      return true;
    case grade_option:
      if (value.empty()) *err = "option '--grade' needs a REFERENCE";
      o.reference = value;
      return !value.empty();
    case random_option: o.random_data_given = true; return parse_number("random", value, o.grading.random, err);
    case seed_option: o.random_data_given = true; return parse_number("seed", value, o.grading.seed, err);
    case format_option:
      o.format = relsql::find_format(value);
      o.format_name = value;
      if (!o.format && value != "sql" && value != "gradescope") {
        *err = std::string("unknown format '").append(value).append("'; the formats are: ") + format_names();
        return false;
      }
      return true;
    case error_limit_option: return parse_number("error-limit", value, o.error_limit, err);
    case timeout_option:
      if (!parse_timeout(value, o.timeout_seconds, err)) return false;
      o.grading.timeout = o.timeout_seconds;
      return true;
    case color_option:
      if (std::find(std::begin(color_values), std::end(color_values), value) == std::end(color_values)) {
        *err = "option '--color' takes " + either(color_values) + ", not '" + std::string(value) + "'";
        return false;
      }
      o.color = value;
      return true;
    case 'c':  // several are read in order, a line each
      o.command = o.command ? *o.command + "\n" + std::string(value) : std::string(value);
      return true;
    case 'q': o.quiet = true; return true;
    case strict_option: o.strict = true; return true;
    case 'h': o.action = options::help; return true;
    case version_option: o.action = options::version; return true;
    case ':':  // the value is missing at the end of the command line
      *err = missing_value(optopt);
      return false;
    default:
      if (optopt != 0) *err = std::string("invalid option -- '").append(1, static_cast<char>(optopt)).append("'");
      else *err = unrecognized(word);
      return false;
  }
}

// The command line into o, up to --help or --version; false with the usage
// error in err. GNU conventions: a value as the rest of the option or as
// the next word, long options abbreviated as long as that is unambiguous,
// options and FILEs in any order, and "--" before FILEs that look like
// options.
bool parse_options(int argc, char** argv, options& o, std::string* err) {
  opterr = 0;
  for (int option; (option = getopt_long(argc, argv, ":qhc:", long_options, nullptr)) != -1;) {
    if (!parse_option(option, optarg ? optarg : "", argv[optind - 1], o, err)) return false;
    if (o.action != options::work) return true;
  }
  for (int i = optind; i < argc; ++i) o.files.emplace_back(argv[i]);
  return true;
}

// Colour at a terminal, unless NO_COLOR is set and not empty.
bool colour_for(std::string_view color) {
  const char* no_color = std::getenv("NO_COLOR");
  return color == "always" || (color == "auto" && isatty(STDERR_FILENO) == 1 && !(no_color && *no_color));
}

// --grade: the options that go with it, then the grading.
int grade(options& o, relsql::Output& out, relsql::Output& diagnostics) {
  relsql::grade::grade_request& request = o.grading;
  request.reference = *o.reference;
  request.answers = o.files;
  if (request.sources.empty()) return usage_error(diagnostics, "--grade needs a database to run on: --run=SOURCE");
  if (request.answers.empty()) return usage_error(diagnostics, "--grade needs the ANSWERS files to grade");
  if (o.command) return usage_error(diagnostics, "--grade reads ANSWERS files, not -c");
  // --dialect as for --run: a server takes any but oracle's script, SQLite
  // only its own.
  if (o.dialect_given && o.dialect != relsql::find_dialect("sqlite")) {
    if (o.dialect == &relsql::default_dialect())
      return usage_error(diagnostics, "--grade writes plain SQL; the oracle script is for a client");
    for (const std::string& source : request.sources)
      if (relsql::kind_of_source(source) == relsql::server_kind::none)
        return usage_error(diagnostics, "--grade runs the statements on " + source +
                                            " in sqlite; --dialect=" + std::string(o.dialect->name) +
                                            " is for a server's URL only");
    request.dialect = o.dialect->name;
  }
  request.ask_password = isatty(STDIN_FILENO) == 1;
  if (!o.format_name.empty()) {
    auto named = std::find_if(std::begin(grade_formats), std::end(grade_formats),
                              [&](const auto& f) { return f.first == o.format_name; });
    if (named == std::end(grade_formats))
      return usage_error(diagnostics, "--grade shows its report as " + grade_format_names());
    request.format = named->second;
  }
  if (request.format == relsql::grade::grade_format::gradescope && request.answers.size() != 1)
    return usage_error(diagnostics, "--format=gradescope grades one ANSWERS file");
  return relsql::grade::grade(request, out, diagnostics);
}

// --run: SQLite runs its own dialect only; a server takes any dialect but
// oracle's script, its own by default.
int run_with(options& o, run_setup& setup, const relsql::translation& how, relsql::Output& out,
             relsql::Output& diagnostics) {
  bool server = relsql::kind_of_source(*o.source) != relsql::server_kind::none;
  if (!server && o.dialect_given && how.dialect != relsql::find_dialect("sqlite"))
    return usage_error(diagnostics, "--run translates for sqlite; it takes no other --dialect");
  if (server && o.dialect_given && how.dialect == &relsql::default_dialect())
    return usage_error(diagnostics, "--run=URL writes plain SQL; the oracle script is for a client");
  if (o.format_name == "sql")
    return usage_error(diagnostics, "--run shows its results as " + relsql::result_format_names(", ", " or "));
  setup.dialect = o.dialect_given ? how.dialect : nullptr;
  setup.notation = o.notation;
  setup.tables = how.tables;
  return run(*o.source, o.files, o.command, setup, out, diagnostics,
             {.format = o.format.value_or(relsql::result_format::table),
              .quiet = how.quiet,
              .colour = how.colour,
              .error_limit = how.error_limit});
}

// --format=json: an object per statement.
int translate_to_json(options& o, const relsql::translation& how, relsql::Output& out, relsql::Output& diagnostics) {
  relsql::translation_options options{.dialect = how.dialect->name,
                                      .notation = o.notation,
                                      .file_error = file_error_to(diagnostics),
                                      .tables = how.tables,
                                      .show_source = true,
                                      .colour = how.colour,
                                      .error_limit = how.error_limit};
  relsql::translator statements =
      o.command         ? relsql::translator::of_text(*o.command, options, std::string(command_name))
      : o.files.empty() ? relsql::translator::of_descriptor(STDIN_FILENO, options)
                        : relsql::translator::of_files(std::move(o.files), options);
  int status = relsql::translate_json(statements, out, diagnostics, how);
  return status == 0 && statements.failed_files() ? 1 : status;
}

// The script, of -c's statements, standard input or the FILEs.
int translate_to_script(options& o, const relsql::translation& how, relsql::Output& out, relsql::Output& diagnostics) {
  if (o.command) {
    relsql::Input in(*o.command, command_name);
    return relsql::translate(in, out, diagnostics, how);
  }
  if (o.files.empty()) {
    relsql::Input in(STDIN_FILENO);
    return relsql::translate(in, out, diagnostics, how);
  }
  relsql::Input in(std::move(o.files), file_error_to(diagnostics));
  int status = relsql::translate(in, out, diagnostics, how);
  return status == 0 && in.failed_files() ? 1 : status;
}

// What the options ask for: help, the version, grading, running, or
// translating into JSON or the script.
int dispatch(options& o, relsql::Output& out, relsql::Output& diagnostics) {
  if (o.action == options::help) {
    out.write(usage);
    return 0;
  }
  if (o.action == options::version) {
    out.write("relsql " RELSQL_VERSION "\n");
    return 0;
  }
  if (o.reference) return grade(o, out, diagnostics);
  if (o.format_name == "gradescope") return usage_error(diagnostics, "--format=gradescope goes with --grade");
  if (o.random_data_given) return usage_error(diagnostics, "--random and --seed go with --grade");
  if (o.command && !o.files.empty()) return usage_error(diagnostics, "-c takes the statements in place of FILEs");
  relsql::translation how{.dialect = o.dialect,
                          .textbook = o.notation == "textbook",
                          .quiet = o.quiet,
                          .strict = o.strict,
                          .diagnostics_at_once = diagnostics_at_once(),
                          .error_limit = o.error_limit,
                          .colour = colour_for(o.color)};
  // The tables to check against, read before anything is translated.
  relsql::schema tables;
  std::unique_ptr<relsql::Database> schema_db;
  run_setup setup{.server = {.timeout_seconds = o.timeout_seconds, .ask_password = isatty(STDIN_FILENO) == 1}};
  if (o.schema_source) {
    schema_db = open_database(*o.schema_source, tables, diagnostics, setup.server);
    if (!schema_db) return 2;
    how.tables = &tables;
    // A server's tables are checked in its dialect, unless --dialect or
    // --run says another.
    if (relsql::server_kind kind = relsql::kind_of_source(*o.schema_source);
        kind != relsql::server_kind::none && !o.dialect_given && !o.source)
      how.dialect = relsql::find_dialect(relsql::dialect_of(kind));
  }
  if (o.source) return run_with(o, setup, how, out, diagnostics);
  bool json = o.format == relsql::result_format::json;
  if (o.format && !json) return usage_error(diagnostics, "--format=" + o.format_name + " goes with --run");
  return json ? translate_to_json(o, how, out, diagnostics) : translate_to_script(o, how, out, diagnostics);
}

int main(int argc, char** argv) {
  relsql::Output out(STDOUT_FILENO);
  relsql::Output diagnostics(STDERR_FILENO);
  diagnostics.tie(out);
  options o;
  std::string err;
  if (!parse_options(argc, argv, o, &err)) return usage_error(diagnostics, err);
  return dispatch(o, out, diagnostics);
}
