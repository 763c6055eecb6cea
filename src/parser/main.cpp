// relsql: translates relational-algebra statements on standard input into an
// SQL script on standard output.
#include <unistd.h>

#include "parser/translate.h"

int main() {
  relsql::Input in(STDIN_FILENO);
  relsql::Output sql(STDOUT_FILENO);
  relsql::Output diagnostics(STDERR_FILENO);
  return relsql::translate(in, sql, diagnostics);
}
