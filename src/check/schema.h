// The tables of a database (relsql/relsql.h): what a declared type holds,
// and names compared as the engines compare them.
#pragma once

#include <string_view>

#include "relsql/relsql.h"

namespace relsql {

schema::type type_of_declared(std::string_view declared);

// Whether two names are the same but for the case of their letters.
bool same_name_but_case(std::string_view a, std::string_view b);

}  // namespace relsql
