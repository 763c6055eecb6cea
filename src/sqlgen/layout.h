// A statement's query (query.h) as text: one line when it is short, else a
// clause a line with subqueries indented; its derived tables named in a
// WITH clause where the engine takes no deeper nesting of them, or the
// statement refused where it takes no deeper nesting at all.
#pragma once

#include <string>

#include "sqlgen/dialect.h"
#include "sqlgen/query.h"
#include "sqlgen/writer.h"

namespace relsql {

// Appends the query's text to out.sql, or sets out.failure when the engine
// cannot take the query; a query it makes is the arena's.
void lay_out(query& q, const sql_dialect& d, query_arena& arena, written_sql& out);

// The tokens of SQL text from sql[from] on, as a reader counts them:
// names, keywords, numbers, quoted texts, operators and punctuation;
// counted up to one more than `enough`.
std::size_t count_tokens(const std::string& sql, std::size_t from, std::size_t enough);

}  // namespace relsql
