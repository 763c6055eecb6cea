// The tables of a database (relsql/relsql.h): what a declared type holds,
// and which names were declared in quotes.
#pragma once

#include <string_view>

#include "relsql/relsql.h"
#include "text/lexical.h"

namespace relsql {

schema::type type_of_declared(std::string_view declared);

// Whether the CREATE statement of a table declares its name (of_table) or
// the name of one of its columns in quotes: "NAME", `NAME` or [NAME].
bool declared_in_quotes(std::string_view create, std::string_view name, bool of_table);

}  // namespace relsql
