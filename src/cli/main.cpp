// relsql: translates relational-algebra statements into an SQL script.
// Without operands it is a filter from standard input to standard output;
// FILE operands are read in order as one input.
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "parser/translate.h"

namespace {

constexpr std::string_view usage =
    R"(Usage: relsql [OPTION]... [FILE]...
Translate relational-algebra statements into an SQL script.

With no FILE, or when FILE is -, read standard input. Several FILEs are read
in order as one input, as if concatenated. The script goes to standard output.

Options:
  --help     display this help and exit
  --version  output version information and exit
  --         end of options; every argument after it is a FILE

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
  /* comment */                      copied into the script
Operators bind from loosest to tightest: UNION, INTERSECT, MINUS, TIMES,
DIVIDEBY; all group from the left. Keywords are all upper or all lower case.

Exit status:
  0  the input was translated (syntax errors are reported in the script)
  1  a FILE could not be read
  2  usage error, read error or write error
)";

int unrecognized(std::string_view option, relsql::Output& diagnostics) {
  diagnostics.write("relsql: unrecognized option '");
  diagnostics.write(option);
  diagnostics.write("'\nTry 'relsql --help' for more information.\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  relsql::Output sql(STDOUT_FILENO);
  relsql::Output diagnostics(STDERR_FILENO);
  diagnostics.tie(sql);
  std::vector<std::string> files;
  bool options_done = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (options_done || arg == "-" || !arg.starts_with('-')) {
      files.emplace_back(arg);
    } else if (arg == "--") {
      options_done = true;
    } else if (arg == "--help") {
      sql.write(usage);
      return 0;
    } else if (arg == "--version") {
      sql.write("relsql " RELSQL_VERSION "\n");
      return 0;
    } else {
      return unrecognized(arg, diagnostics);
    }
  }
  if (files.empty()) {
    relsql::Input in(STDIN_FILENO);
    return relsql::translate(in, sql, diagnostics);
  }
  relsql::Input in(std::move(files), diagnostics);
  int status = relsql::translate(in, sql, diagnostics);
  return status == 0 && in.failed_files() ? 1 : status;
}
