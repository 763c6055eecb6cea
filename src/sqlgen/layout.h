// A statement's query (query.h) as text: one line when it is short, else a
// clause a line with subqueries indented; its derived tables named in a
// WITH clause where the engine takes no deeper nesting of them, or the
// statement refused where it takes no deeper nesting at all.
#pragma once

#include "sqlgen/dialect.h"
#include "sqlgen/query.h"
#include "sqlgen/writer.h"

namespace relsql {

// Sets out.sql, or out.failure when the engine cannot take the query.
void lay_out(query& q, const sql_dialect& d, written_sql& out);

// The tokens of SQL text, as a reader counts them: names, keywords,
// numbers, quoted texts, operators and punctuation.
std::size_t count_tokens(std::string_view sql);

}  // namespace relsql
