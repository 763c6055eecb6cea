// The tables of a database (relsql/relsql.h): what a declared type holds,
// and names compared as the engines compare them.
#pragma once

#include <algorithm>
#include <string_view>

#include "relsql/relsql.h"
#include "text/lexical.h"

namespace relsql {

schema::type type_of_declared(std::string_view declared);

// Whether the CREATE statement of a table declares its name (of_table) or
// the name of one of its columns in quotes: "NAME", `NAME` or [NAME].
bool declared_in_quotes(std::string_view create, std::string_view name, bool of_table);

// Whether two names are the same but for the case of their letters. Always
// inline, even where the compiler finds the caller large: the checks compare
// a name with every field in scope, and most pairs differ in length.
[[gnu::always_inline]] inline bool same_name_but_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  return std::equal(a.begin(), a.end(), b.begin(),
                    [](char x, char y) { return x == y || lexical::upper_case(x) == lexical::upper_case(y); });
}

}  // namespace relsql
