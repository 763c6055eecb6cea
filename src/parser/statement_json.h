// A statement value (relsql/relsql.h) as JSON: the object --format=json
// writes for it, and the fields and operator tree that --run's JSON writes
// too. It stands beside the statements it writes, so that output/ holds
// only bytes: it reads the values, and output/json.h writes their text.
#pragma once

#include <string>

#include "relsql/relsql.h"

namespace relsql {

// The statement's object, on one line with its line feed.
std::string statement_json(const statement_value& s);
// Appends ', "fields": [...], "tree": ...' for the statement.
void append_fields_and_tree(std::string& j, const statement_value& s);

}  // namespace relsql
