// How --run shows each statement and its result: an aligned table, CSV or
// JSON Lines, streamed row by row.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "output/output.h"
#include "run/database.h"
#include "parser/statements.h"
#include "scanner/input.h"

namespace relsql {

enum class result_format { table, csv, json };
std::optional<result_format> find_format(std::string_view name);
// The formats' names in order, between and before_last between them: ", "
// and " or " give "table, csv or json".
std::string result_format_names(std::string_view between, std::string_view before_last);

// For each statement: statement(), then for a query that runs columns() and
// the rows, then end() with the error that stopped it, or with none.
class Results : public result_sink {
 public:
  static std::unique_ptr<Results> make(result_format format, Output& out);
  // A statement as the input has it, with its SQL (empty when relsql
  // reported it) and the input's text before it since the last one.
  virtual void statement(const statement_value& s) = 0;
  virtual void end(std::string_view error) = 0;
  // The input's text after the last statement.
  virtual void trailing(std::string_view) {}
  // What a table shows for a NULL (empty at first); CSV and JSON keep
  // theirs.
  virtual void null_text(std::string_view) {}
};

}  // namespace relsql
