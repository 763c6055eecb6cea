// --grade=REFERENCE: checks each answer file against a reference, statement
// by statement, on the SOURCE databases and on random databases in the
// shape of the first, and explains each wrong answer with the rows it
// misses and has in excess and a small database on which it differs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "output/output.h"

namespace relsql::grade {

enum class grade_format { table, json, gradescope };

struct grade_request {
  std::string reference;
  // --run: SQLite's SOURCEs and servers' URLs; the first gives the random
  // databases their shape
  std::vector<std::string> sources;
  // The dialect the answers are written in for a server (--dialect); empty
  // for each server's own. SQLite's SOURCEs and the random databases take
  // sqlite's.
  std::string dialect;
  std::vector<std::string> answers;  // the answer files, each read on its own
  int random = 20;                   // random databases, after the SOURCEs
  std::uint64_t seed = 1;
  grade_format format = grade_format::table;
  double timeout = 10;  // seconds a statement may run
  bool ask_password = false;  // at the terminal, for a server that wants one
};

// Grades every answer file; the report goes to out, fatal errors to
// diagnostics. Returns 0 when every answer is correct, 1 when one is not,
// 2 when a SOURCE, the reference or an option fails.
int grade(const grade_request& request, Output& out, Output& diagnostics);

}  // namespace relsql::grade
