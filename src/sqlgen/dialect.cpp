#include "sqlgen/dialect.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "sqlgen/sql_text.h"
#include "text/lexical.h"

namespace relsql {

namespace {

// The reserved words of each engine that a name made of letters and digits
// can be (names with "_" cannot occur in RA). A quoted name is taken with
// its case exactly in the standard and in PostgreSQL, so their lists hold
// only the words that must be quoted; the other engines take a quoted name
// as they take it unquoted, so a longer list does no harm there.

// SQL:2016 reserved words.
constexpr std::string_view standard_words[] = {
    "ABS", "ACOS", "ALL", "ALLOCATE", "ALTER", "AND", "ANY", "ARE", "ARRAY", "AS", "ASENSITIVE",
    "ASIN", "ASYMMETRIC", "AT", "ATAN", "ATOMIC", "AUTHORIZATION", "AVG", "BEGIN", "BETWEEN",
    "BIGINT", "BINARY", "BLOB", "BOOLEAN", "BOTH", "BY", "CALL", "CALLED", "CARDINALITY",
    "CASCADED", "CASE", "CAST", "CEIL", "CEILING", "CHAR", "CHARACTER", "CHECK", "CLASSIFIER",
    "CLOB", "CLOSE", "COALESCE", "COLLATE", "COLLECT", "COLUMN", "COMMIT", "CONDITION", "CONNECT",
    "CONSTRAINT", "CONTAINS", "CONVERT", "COPY", "CORR", "CORRESPONDING", "COS", "COSH", "COUNT",
    "CREATE", "CROSS", "CUBE", "CURRENT", "CURSOR", "CYCLE", "DATE", "DAY", "DEALLOCATE", "DEC",
    "DECFLOAT", "DECIMAL", "DECLARE", "DEFAULT", "DEFINE", "DELETE", "DEREF", "DESCRIBE",
    "DETERMINISTIC", "DISCONNECT", "DISTINCT", "DOUBLE", "DROP", "DYNAMIC", "EACH", "ELEMENT",
    "ELSE", "EMPTY", "END", "EQUALS", "ESCAPE", "EVERY", "EXCEPT", "EXEC", "EXECUTE", "EXISTS",
    "EXP", "EXTERNAL", "EXTRACT", "FALSE", "FETCH", "FILTER", "FLOAT", "FLOOR", "FOR", "FOREIGN",
    "FREE", "FROM", "FULL", "FUNCTION", "FUSION", "GET", "GLOBAL", "GRANT", "GROUP", "GROUPING",
    "GROUPS", "HAVING", "HOLD", "HOUR", "IDENTITY", "IN", "INDICATOR", "INITIAL", "INNER", "INOUT",
    "INSENSITIVE", "INSERT", "INT", "INTEGER", "INTERSECT", "INTERSECTION", "INTERVAL", "INTO",
    "IS", "JOIN", "LAG", "LANGUAGE", "LARGE", "LATERAL", "LEAD", "LEADING", "LEFT", "LIKE",
    "LISTAGG", "LN", "LOCAL", "LOCALTIME", "LOCALTIMESTAMP", "LOG", "LOG10", "LOWER", "MATCH",
    "MATCHES", "MAX", "MEASURES", "MEMBER", "MERGE", "METHOD", "MIN", "MINUTE", "MOD", "MODIFIES",
    "MODULE", "MONTH", "MULTISET", "NATIONAL", "NATURAL", "NCHAR", "NCLOB", "NEW", "NO", "NONE",
    "NORMALIZE", "NOT", "NTILE", "NULL", "NULLIF", "NUMERIC", "OF", "OFFSET", "OLD", "OMIT", "ON",
    "ONE", "ONLY", "OPEN", "OR", "ORDER", "OUT", "OUTER", "OVER", "OVERLAPS", "OVERLAY",
    "PARAMETER", "PARTITION", "PATTERN", "PER", "PERCENT", "PERIOD", "PORTION", "POSITION", "POWER",
    "PRECEDES", "PRECISION", "PREPARE", "PRIMARY", "PROCEDURE", "PTF", "RANGE", "RANK", "READS",
    "REAL", "RECURSIVE", "REF", "REFERENCES", "REFERENCING", "RELEASE", "RESULT", "RETURN",
    "RETURNS", "REVOKE", "RIGHT", "ROLLBACK", "ROLLUP", "ROW", "ROWS", "RUNNING", "SAVEPOINT",
    "SCOPE", "SCROLL", "SEARCH", "SECOND", "SEEK", "SELECT", "SENSITIVE", "SET", "SHOW", "SIMILAR",
    "SIN", "SINH", "SKIP", "SMALLINT", "SOME", "SPECIFIC", "SPECIFICTYPE", "SQL", "SQLEXCEPTION",
    "SQLSTATE", "SQLWARNING", "SQRT", "START", "STATIC", "SUBMULTISET", "SUBSET", "SUBSTRING",
    "SUCCEEDS", "SUM", "SYMMETRIC", "SYSTEM", "TABLE", "TABLESAMPLE", "TAN", "TANH", "THEN", "TIME",
    "TIMESTAMP", "TO", "TRAILING", "TRANSLATE", "TRANSLATION", "TREAT", "TRIGGER", "TRIM", "TRUE",
    "TRUNCATE", "UESCAPE", "UNION", "UNIQUE", "UNKNOWN", "UNNEST", "UPDATE", "UPPER", "USER",
    "USING", "VALUE", "VALUES", "VARBINARY", "VARCHAR", "VARYING", "VERSIONING", "WHEN", "WHENEVER",
    "WHERE", "WINDOW", "WITH", "WITHIN", "WITHOUT", "YEAR",
};

// PostgreSQL 15: the reserved words, and those that cannot name a table or a type.
constexpr std::string_view postgresql_words[] = {
    "ALL", "ANALYSE", "ANALYZE", "AND", "ANY", "ARRAY", "AS", "ASC", "ASYMMETRIC", "AUTHORIZATION",
    "BINARY", "BOTH", "CASE", "CAST", "CHECK", "COLLATE", "COLLATION", "COLUMN", "CONCURRENTLY",
    "CONSTRAINT", "CREATE", "CROSS", "DEFAULT", "DEFERRABLE", "DESC", "DISTINCT", "DO", "ELSE",
    "END", "EXCEPT", "FALSE", "FETCH", "FOR", "FOREIGN", "FREEZE", "FROM", "FULL", "GRANT", "GROUP",
    "HAVING", "ILIKE", "IN", "INITIALLY", "INNER", "INTERSECT", "INTO", "IS", "ISNULL", "JOIN",
    "LATERAL", "LEADING", "LEFT", "LIKE", "LIMIT", "LOCALTIME", "LOCALTIMESTAMP", "NATURAL", "NOT",
    "NOTNULL", "NULL", "OFFSET", "ON", "ONLY", "OR", "ORDER", "OUTER", "OVERLAPS", "PLACING",
    "PRIMARY", "REFERENCES", "RETURNING", "RIGHT", "SELECT", "SIMILAR", "SOME", "SYMMETRIC",
    "TABLE", "TABLESAMPLE", "THEN", "TO", "TRAILING", "TRUE", "UNION", "UNIQUE", "USER", "USING",
    "VARIADIC", "VERBOSE", "WHEN", "WHERE", "WINDOW", "WITH",
};

// SQLite 3.40: its keywords, and TRUE and FALSE, which it reads as values
// where no column of the name is in reach (as after a table's name and a
// dot, v_.TRUE), so that a field of such a name is quoted.
constexpr std::string_view sqlite_words[] = {
    "ABORT", "ACTION", "ADD", "AFTER", "ALL", "ALTER", "ALWAYS", "ANALYZE", "AND", "AS", "ASC",
    "ATTACH", "AUTOINCREMENT", "BEFORE", "BEGIN", "BETWEEN", "BY", "CASCADE", "CASE", "CAST",
    "CHECK", "COLLATE", "COLUMN", "COMMIT", "CONFLICT", "CONSTRAINT", "CREATE", "CROSS", "CURRENT",
    "DATABASE", "DEFAULT", "DEFERRABLE", "DEFERRED", "DELETE", "DESC", "DETACH", "DISTINCT", "DO",
    "DROP", "EACH", "ELSE", "END", "ESCAPE", "EXCEPT", "EXCLUDE", "EXCLUSIVE", "EXISTS", "EXPLAIN",
    "FAIL", "FALSE", "FILTER", "FIRST", "FOLLOWING", "FOR", "FOREIGN", "FROM", "FULL", "GENERATED", "GLOB",
    "GROUP", "GROUPS", "HAVING", "IF", "IGNORE", "IMMEDIATE", "IN", "INDEX", "INDEXED", "INITIALLY",
    "INNER", "INSERT", "INSTEAD", "INTERSECT", "INTO", "IS", "ISNULL", "JOIN", "KEY", "LAST",
    "LEFT", "LIKE", "LIMIT", "MATCH", "MATERIALIZED", "NATURAL", "NO", "NOT", "NOTHING", "NOTNULL",
    "NULL", "NULLS", "OF", "OFFSET", "ON", "OR", "ORDER", "OTHERS", "OUTER", "OVER", "PARTITION",
    "PLAN", "PRAGMA", "PRECEDING", "PRIMARY", "QUERY", "RAISE", "RANGE", "RECURSIVE", "REFERENCES",
    "REGEXP", "REINDEX", "RELEASE", "RENAME", "REPLACE", "RESTRICT", "RETURNING", "RIGHT",
    "ROLLBACK", "ROW", "ROWS", "SAVEPOINT", "SELECT", "SET", "TABLE", "TEMP", "TEMPORARY", "THEN",
    "TIES", "TO", "TRANSACTION", "TRIGGER", "TRUE", "UNBOUNDED", "UNION", "UNIQUE", "UPDATE", "USING",
    "VACUUM", "VALUES", "VIEW", "VIRTUAL", "WHEN", "WHERE", "WINDOW", "WITH", "WITHOUT",
};

// MariaDB 10.11 and MySQL 8.0: their reserved words, and PORTION, which
// MariaDB takes for a clause of its own after a table name.
constexpr std::string_view mysql_words[] = {
    "ACCESSIBLE", "ADD", "ALL", "ALTER", "ANALYZE", "AND", "AS", "ASC", "ASENSITIVE", "BEFORE",
    "BETWEEN", "BIGINT", "BINARY", "BLOB", "BOTH", "BY", "CALL", "CASCADE", "CASE", "CHANGE",
    "CHAR", "CHARACTER", "CHECK", "COLLATE", "COLUMN", "CONDITION", "CONSTRAINT", "CONTINUE",
    "CONVERT", "CREATE", "CROSS", "CUBE", "CURSOR", "DATABASE", "DATABASES", "DEC", "DECIMAL",
    "DECLARE", "DEFAULT", "DELAYED", "DELETE", "DESC", "DESCRIBE", "DETERMINISTIC", "DISTINCT",
    "DISTINCTROW", "DIV", "DOUBLE", "DROP", "DUAL", "EACH", "ELSE", "ELSEIF", "EMPTY", "ENCLOSED",
    "ESCAPED", "EXCEPT", "EXISTS", "EXIT", "EXPLAIN", "FALSE", "FETCH", "FLOAT", "FLOAT4", "FLOAT8",
    "FOR", "FORCE", "FOREIGN", "FROM", "FULLTEXT", "FUNCTION", "GENERAL", "GENERATED", "GET",
    "GRANT", "GROUP", "GROUPING", "GROUPS", "HAVING", "IF", "IGNORE", "IN", "INDEX", "INFILE",
    "INNER", "INOUT", "INSENSITIVE", "INSERT", "INT", "INT1", "INT2", "INT3", "INT4", "INT8",
    "INTEGER", "INTERSECT", "INTERVAL", "INTO", "IS", "ITERATE", "JOIN", "KEY", "KEYS", "KILL",
    "LAG", "LATERAL", "LEAD", "LEADING", "LEAVE", "LEFT", "LIKE", "LIMIT", "LINEAR", "LINES",
    "LOAD", "LOCALTIME", "LOCALTIMESTAMP", "LOCK", "LONG", "LONGBLOB", "LONGTEXT", "LOOP", "MATCH",
    "MAXVALUE", "MEDIUMBLOB", "MEDIUMINT", "MEDIUMTEXT", "MIDDLEINT", "MOD", "MODIFIES", "NATURAL",
    "NOT", "NULL", "NUMERIC", "OF", "OFFSET", "ON", "OPTIMIZE", "OPTION", "OPTIONALLY", "OR",
    "ORDER", "OUT", "OUTER", "OUTFILE", "OVER", "PARTITION", "POSITION", "PRECISION", "PRIMARY",
    "PORTION", "PROCEDURE", "PURGE", "RANGE", "RANK", "READ", "READS", "REAL", "RECURSIVE", "REFERENCES",
    "REGEXP", "RELEASE", "RENAME", "REPEAT", "REPLACE", "REQUIRE", "RESIGNAL", "RESTRICT", "RETURN",
    "RETURNING", "REVOKE", "RIGHT", "RLIKE", "ROW", "ROWS", "SCHEMA", "SCHEMAS", "SELECT",
    "SENSITIVE", "SEPARATOR", "SET", "SHOW", "SIGNAL", "SLOW", "SMALLINT", "SPATIAL", "SPECIFIC",
    "SQL", "SQLEXCEPTION", "SQLSTATE", "SQLWARNING", "SSL", "STARTING", "STORED", "SYSTEM", "TABLE",
    "TERMINATED", "THEN", "TINYBLOB", "TINYINT", "TINYTEXT", "TO", "TRAILING", "TRIGGER", "TRUE",
    "UNDO", "UNION", "UNIQUE", "UNLOCK", "UNSIGNED", "UPDATE", "USAGE", "USE", "USING", "VALUES",
    "VARBINARY", "VARCHAR", "VARCHARACTER", "VARYING", "VIRTUAL", "WHEN", "WHERE", "WHILE",
    "WINDOW", "WITH", "WRITE", "XOR", "ZEROFILL",
};

// DuckDB 1.5: the reserved words, and those that cannot name a table or a type.
constexpr std::string_view duckdb_words[] = {
    "ALL", "ANALYSE", "ANALYZE", "AND", "ANTI", "ANY", "ARRAY", "AS", "ASC", "ASOF", "ASYMMETRIC",
    "AT", "AUTHORIZATION", "BINARY", "BOTH", "BY", "CASE", "CAST", "CHECK", "COLLATE", "COLLATION",
    "COLUMN", "COLUMNS", "CONCURRENTLY", "CONSTRAINT", "CREATE", "CROSS", "DEFAULT", "DEFERRABLE",
    "DESC", "DESCRIBE", "DISTINCT", "DO", "ELSE", "END", "EXCEPT", "FALSE", "FETCH", "FOR",
    "FOREIGN", "FREEZE", "FROM", "FULL", "GENERATED", "GLOB", "GROUP", "HAVING", "ILIKE", "IN",
    "INITIALLY", "INNER", "INTERSECT", "INTO", "IS", "ISNULL", "JOIN", "LAMBDA", "LATERAL",
    "LEADING", "LEFT", "LIKE", "LIMIT", "MAP", "NATURAL", "NOT", "NOTNULL", "NULL", "OFFSET", "ON",
    "ONLY", "OR", "ORDER", "OUTER", "OVERLAPS", "PIVOT", "PLACING", "POSITIONAL", "PRIMARY",
    "QUALIFY", "REFERENCES", "RETURNING", "RIGHT", "SELECT", "SEMI", "SHOW", "SIMILAR", "SOME",
    "STRUCT", "SUMMARIZE", "SYMMETRIC", "TABLE", "TABLESAMPLE", "THEN", "TO", "TRAILING", "TRUE",
    "UNION", "UNIQUE", "UNPACK", "UNPIVOT", "USING", "VARIADIC", "VERBOSE", "WHEN", "WHERE",
    "WINDOW", "WITH",
};

// H2 2.1: the keywords it takes as no name, and ROWNUM, which it reads as
// the row's number unless quoted.
constexpr std::string_view h2_words[] = {
    "IF", "KEY", "LIMIT", "MINUS", "QUALIFY", "ROWNUM",
};

// No reserved word is longer than this.
constexpr std::size_t longest_word = 16;

using lexical::is_digit, lexical::is_letter, lexical::is_number, lexical::upper_case;

// Per character: a letter's place in the alphabet, in either case, a
// digit's after the 26 letters, and -1 for any other character. One load
// tells a character of a plain identifier.
constexpr int letters = 26;
constexpr std::array<signed char, 256> make_plain_indexes() {
  std::array<signed char, 256> t{};
  for (int c = 0; c < 256; ++c) {
    char ch = static_cast<char>(c);
    t[c] = static_cast<signed char>(is_digit(ch) ? letters + (c - '0') : is_letter(ch) ? upper_case(ch) - 'A' : -1);
  }
  return t;
}
constexpr std::array<signed char, 256> plain_indexes = make_plain_indexes();
constexpr int plain_index(char c) { return plain_indexes[static_cast<unsigned char>(c)]; }

// FNV-1a, one character at a time.
constexpr std::uint32_t hash_start = 2166136261u;
constexpr std::uint32_t hash_step(std::uint32_t h, char c) { return (h ^ static_cast<unsigned char>(c)) * 16777619u; }

constexpr std::uint32_t word_hash(std::string_view upper) {
  std::uint32_t h = hash_start;
  for (char c : upper) h = hash_step(h, c);
  return h;
}

}  // namespace

// An open-addressing hash table: a name is looked up with one hash and
// about one comparison (and only once per script, see identifier_writer).
// The words are held in the slots themselves, not as pointers, so that the
// tables need no relocation when the program starts: their pages are read
// only by a dialect that quotes.
struct reserved_words {
  static constexpr std::size_t slots = 1024;
  using slot = std::array<char, longest_word>;  // the word, then '\0' up to the end
  std::array<slot, slots> words{};

  // The words of all the lists; a word in several is held once.
  constexpr explicit reserved_words(std::initializer_list<std::span<const std::string_view>> lists) {
    for (std::span<const std::string_view> list : lists)
      for (std::string_view w : list) add(w);
  }

  constexpr void add(std::string_view w) {
    if (w.size() > longest_word) throw "a reserved word longer than longest_word";
    if (plain_index(w.front()) >= letters || !std::all_of(w.begin(), w.end(), [](char c) { return plain_index(c) >= 0; }))
      throw "a reserved word that is no plain identifier";
    std::size_t k = word_hash(w) % slots;
    for (; words[k][0] != '\0'; k = (k + 1) % slots) {
      const slot& held = words[k];
      if (std::string_view(held.data(), static_cast<std::size_t>(std::find(held.begin(), held.end(), '\0') - held.begin())) == w)
        return;
    }
    std::copy(w.begin(), w.end(), words[k].begin());
  }

  // Whether a plain identifier (letters and digits after a letter) is one
  // of the words, in any case.
  bool contains(std::string_view name) const {
    if (name.size() > longest_word) return false;
    slot upper{};
    std::uint32_t hash = hash_start;
    for (std::size_t k = 0; k < name.size(); ++k) hash = hash_step(hash, upper[k] = upper_case(name[k]));
    for (std::size_t k = hash % slots; words[k][0] != '\0'; k = (k + 1) % slots)
      if (words[k] == upper) return true;
    return false;
  }
};

namespace {

// The standard dialect runs on H2, PostgreSQL and SQLite, so it quotes what
// any of them reserves.
constexpr reserved_words standard_table({standard_words, postgresql_words, sqlite_words, h2_words}),
    postgresql_table({postgresql_words}), sqlite_table({sqlite_words}), mysql_table({mysql_words}),
    duckdb_table({duckdb_words});

// The default script's own steps name no derived table; the SQL writer,
// which writes the textbook notation's statements for it too, ends its
// names in "_" as for every dialect, and writes outer joins that H2 runs in
// Oracle mode (no FULL JOIN, no natural outer joins).
constexpr sql_dialect oracle{.name = "oracle",
                             .header = "\n set echo on\n",
                             .minus = "MINUS",
                             .count_all = "count (*)",
                             .alias_mark = "_",
                             .division_by_not_exists = true,
                             .full_join = false,
                             .natural_outer_joins = false};

// What every dialect but oracle shares.
constexpr sql_dialect plain(std::string_view name, const reserved_words& reserved, char open = '"',
                            char close = '"') {
  return {.name = name, .open_quote = open, .close_quote = close, .reserved = &reserved, .minus = "EXCEPT",
          .count_all = "count(*)", .plain_sql = true, .alias_mark = "_"};
}

// What SQLite needs: no set operand in brackets, queries nested no
// deeper than its parser takes (11 levels in every shape relsql writes,
// 14 in most), and no trust in a primary key's columns not to be NULL.
// Standard SQL allows all three, but a script in it should run on SQLite
// too.
constexpr sql_dialect for_sqlite(sql_dialect d) {
  d.bracketed_set_operands = false;
  d.nested_derived_tables = 8;
  d.division_by_not_exists = true;  // the fastest on SQLite, and on H2, where standard SQL runs too
  d.primary_key_not_null = false;
  return d;
}

// MariaDB takes queries nested 63 deep at most, and no more WITH elements
// than that either, so mysql reports what nests deeper. It has no FULL
// JOIN.
constexpr sql_dialect for_mariadb(sql_dialect d) {
  d.nested_queries = 63;
  d.full_join = false;
  d.division_by_not_exists = true;
  return d;
}

// Set operators as SQLite groups them, all from the left, or as SQLite
// and the others both do.
constexpr sql_dialect from_the_left(sql_dialect d, bool only) {
  d.from_the_left = true;
  d.intersect_first = !only;
  return d;
}

// H2 has neither FULL JOIN nor NATURAL LEFT, RIGHT or FULL JOIN; the
// oracle dialect's script runs on it in Oracle mode, and standard SQL
// should run there too.
constexpr sql_dialect for_h2(sql_dialect d) {
  d.full_join = false;
  d.natural_outer_joins = false;
  return d;
}

constexpr sql_dialect folding_names(sql_dialect d) {
  d.folds_unquoted_names = true;
  return d;
}

constexpr sql_dialect dialects[] = {
    oracle,
    for_h2(from_the_left(folding_names(for_sqlite(plain("standard", standard_table))), false)),
    folding_names(plain("postgresql", postgresql_table)),
    from_the_left(for_sqlite(plain("sqlite", sqlite_table)), true),
    for_mariadb(plain("mysql", mysql_table, '`', '`')),
    plain("duckdb", duckdb_table),
};

// A part of a name: where it ends (at the next "." or at the end of the
// name), and whether it needs quotes, being no plain identifier: it does not
// start with a letter, holds a character other than letters and digits, or
// is reserved.
struct name_part {
  std::size_t end;
  bool needs_quotes;
};

name_part scan_part(std::string_view name, std::size_t start, const reserved_words& reserved) {
  int lowest = 0;  // the lowest plain_index of the part, -1 for another character
  std::size_t k = start;
  for (; k < name.size() && name[k] != '.'; ++k) lowest = std::min(lowest, plain_index(name[k]));
  std::string_view part = name.substr(start, k - start);
  if (part.empty()) return {k, false};
  return {k, lowest < 0 || plain_index(part.front()) >= letters || reserved.contains(part)};
}

}  // namespace

std::span<const sql_dialect> all_dialects() { return dialects; }

std::string as_written(std::string_view written, const sql_dialect& d) {
  std::string name(written);
  if (d.open_quote != 0)
    std::erase_if(name, [&d](char c) { return c == d.open_quote || c == d.close_quote; });
  return name;
}

const sql_dialect* find_dialect(std::string_view name) {
  for (const sql_dialect& d : dialects)
    if (d.name == name) return &d;
  return nullptr;
}

std::string dialect_names() {
  std::string names;
  for (const sql_dialect& d : dialects) {
    if (!names.empty()) names += ", ";
    names += d.name;
  }
  return names;
}

const sql_dialect& default_dialect() { return dialects[0]; }

namespace {

void append_quoted_whole(std::string& out, std::string_view name, const sql_dialect& d) {
  append(out, std::string_view(&d.open_quote, 1), name, std::string_view(&d.close_quote, 1));
}

// Of no part of a name the tables declare a spelling in quotes.
constexpr auto none_declared = [](std::string_view, bool) { return std::string_view(); };

// Appends the identifier with each part that needs them in quotes, and
// each part whose spelling declared(part, is_last) gives in quotes as that;
// false, with only some of it appended, when a part is empty.
template <class Declared>
bool append_quoted_parts(std::string& out, std::string_view identifier, const sql_dialect& d, Declared declared) {
  for (std::size_t start = 0;;) {
    auto [end, quoted] = scan_part(identifier, start, *d.reserved);
    if (end == start) return false;
    std::string_view part = identifier.substr(start, end - start);
    bool last = end == identifier.size();
    if (std::string_view spelling = declared(part, last); !spelling.empty()) {
      append_quoted_whole(out, spelling, d);
    } else {
      if (quoted) out += d.open_quote;
      out.append(part);
      if (quoted) out += d.close_quote;
    }
    if (last) return true;
    out += '.';
    start = end + 1;
  }
}

// Appends the identifier quoted part by part, or whole when a part is empty.
template <class Declared = decltype(none_declared)>
void append_name(std::string& out, std::string_view identifier, const sql_dialect& d,
                 Declared declared = none_declared) {
  std::size_t size = out.size();
  if (append_quoted_parts(out, identifier, d, declared)) return;
  out.resize(size);
  append_quoted_whole(out, identifier, d);
}

// The identifier as the input had it: quotes are no identifier characters,
// so the ones in a written name are all the dialect's.
std::string unquoted(std::string_view written, const sql_dialect& d) {
  std::string raw;
  for (char c : written)
    if (c != d.open_quote && c != d.close_quote) raw += c;
  return raw;
}

}  // namespace

// One pass over the parts, each looked at once.
void append_sql_identifier(std::string& out, std::string_view identifier, const sql_dialect& d) {
  if (d.open_quote == 0 || is_number(identifier))
    out += identifier;
  else
    append_name(out, identifier, d);
}

namespace {

// Whether two names are the same, compared character by character: names
// are a few characters long, shorter than a call of memcmp costs.
bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k)
    if (a[k] != b[k]) return false;
  return true;
}

}  // namespace

void identifier_writer::append(std::string& out, std::string_view identifier) {
  if (slots_.empty()) {
    out += identifier;
    return;
  }
  std::uint32_t hash = hash_start;
  for (char c : identifier) hash = hash_step(hash, c);
  slot& s = slots_[hash % slots];
  if (!same_name(s.name, identifier)) {
    s.name = identifier;
    s.written.clear();
    write(s.written, identifier);
  }
  out += s.written;
}

void identifier_writer::keep_declared_names(const schema& tables) {
  if (!dialect_.folds_unquoted_names) return;
  for (const schema::table& t : tables.tables) {
    if (t.quoted) tables_in_quotes_.push_back(t.name);
    for (const schema::column& c : t.columns)
      if (c.quoted) columns_in_quotes_.push_back(c.name);
  }
}

namespace {

// The name of the list that is the part, but for case, or nothing.
std::string_view declared(const std::vector<std::string_view>& names, std::string_view part) {
  auto found = std::find_if(names.begin(), names.end(), [part](std::string_view n) { return same_name_but_case(n, part); });
  return found == names.end() ? std::string_view() : *found;
}

}  // namespace

// As append_sql_identifier, with the names declared in quotes.
void identifier_writer::write(std::string& out, std::string_view identifier) const {
  if (is_number(identifier)) {
    out += identifier;
    return;
  }
  append_name(out, identifier, dialect_, [this](std::string_view part, bool last) {
    return declared(last ? columns_in_quotes_ : tables_in_quotes_, part);
  });
}

void append_declared_name(std::string& out, std::string_view name, bool quoted, const sql_dialect& d) {
  if (quoted && d.folds_unquoted_names)
    append_quoted_whole(out, name, d);
  else
    append_sql_identifier(out, name, d);
}

std::string written_as(std::string_view written, name_place place, const sql_dialect& d) {
  if (d.open_quote == 0) return {};
  std::string written_again;
  if (place == name_place::alias && (is_number(written) || written.find('.') != std::string_view::npos)) {
    append_quoted_whole(written_again, unquoted(written, d), d);
  } else if (place == name_place::name && is_number(written)) {
    append_name(written_again, written, d);
  }
  return written_again;
}

std::size_t last_part_start(std::string_view name) {
  if (name.size() >= 2 && (name.back() == '"' || name.back() == '`')) {
    std::size_t open = name.rfind(name.back(), name.size() - 2);
    if (open != std::string_view::npos) return open;
  }
  std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? 0 : dot + 1;
}

}  // namespace relsql
