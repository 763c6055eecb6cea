// JSON text for the JSON Lines that relsql writes.
#pragma once

#include <string>
#include <string_view>

namespace relsql {

// Appends s as a JSON string: control characters escaped, and every byte
// that is not valid UTF-8 replaced by U+FFFD, so that each line is valid
// JSON.
void append_json_string(std::string& out, std::string_view s);

}  // namespace relsql
