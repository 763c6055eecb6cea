// The messages relsql writes into the script and on standard error, named
// once so that the code, the tests and the fuzz target agree on them.
#pragma once

#include <string>
#include <string_view>

namespace relsql::message {

// What the script shows of a report (Diagnostics::comment).
inline constexpr std::string_view syntax_error = "syntax error";
inline constexpr std::string_view stack_overflow = "yacc stack overflow";
inline constexpr std::string_view text_too_long = "SQL text too long";
inline constexpr std::string_view eof_in_comment = "EOF in comment";

// The fatal message of a failed read of standard input.
inline constexpr std::string_view read_failed = "input in flex scanner failed";

// What brackets_of_field_list writes, with no line feed after it, for a field list
// alone in brackets.
inline constexpr std::string_view lone_field_list = "**encapsulated projection spec detected**";

// The text a division gets in place of its SQL when its dividend has n
// fields, not more than the m of its divisor: "ERROR: n !> m".
inline std::string too_few_dividend_fields(int n, int m) {
  return "ERROR: " + std::to_string(n) + " !> " + std::to_string(m);
}

// The other divisions whose SQL would be incomplete; in the plain-SQL
// dialects they are reported in place of the statement.
inline constexpr std::string_view divisor_without_fields = "ERROR: the divisor has no known fields";
inline constexpr std::string_view no_quotient_field = "ERROR: every field of the dividend is in the divisor";

// In place of a statement in a plain-SQL dialect with two aliases after
// one bracket, which no engine takes.
inline constexpr std::string_view two_aliases = "ERROR: two aliases after one bracket, where SQL takes one";

// In place of a statement whose queries nest deeper than the dialect's
// engine takes.
inline std::string queries_nested_too_deep(std::size_t depth, std::size_t limit) {
  return "ERROR: the SQL would nest queries " + std::to_string(depth) + " deep, and the engine takes at most " +
         std::to_string(limit);
}

}  // namespace relsql::message
