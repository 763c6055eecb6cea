// --grade: what is said of each answer, and the report of an answer file in
// each format: a table for a person, JSON Lines, or the results.json of a
// Gradescope autograder.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "grade/exercises.h"
#include "grade/grade.h"
#include "grade/rows.h"
#include "output/output.h"

namespace relsql::grade {

struct verdict {
  enum status_t { correct, wrong, error, missing };
  status_t status = missing;
  std::string message = {};
  std::string database = {};  // the one it differs or fails on, if any
  std::vector<row> missing_rows = {}, extra_rows = {};
  std::string counterexample = {};  // an SQL script, for a wrong answer with the right columns
};

// The report of one file: its verdicts, an entry per exercise.
void write_report(grade_format format, const std::string& file, const std::vector<exercise>& exercises,
                  const std::vector<verdict>& verdicts, Output& out);
// After the last file of the table: the count of files all correct.
void write_table_total(std::size_t files, std::size_t all_correct, Output& out);

}  // namespace relsql::grade
