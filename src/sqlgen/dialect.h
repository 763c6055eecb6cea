// What the SQL of one kind of engine needs, as data the SQL writer (and,
// for the default script, the generation steps) consult.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "relsql/relsql.h"

namespace relsql {

// The reserved words of an engine, as a table to look names up in.
struct reserved_words;

struct sql_dialect {
  std::string_view name = {};
  std::string_view header = {};               // the client command the script opens with
  char open_quote = 0, close_quote = 0;       // around a name that needs it; 0: never
  const reserved_words* reserved = nullptr;   // the words a name must not be
  std::string_view minus = {};                // the set difference: MINUS or EXCEPT
  std::string_view count_all = {};            // count (*) or count(*)
  // The script is plain SQL that the engines run, written from the tree by
  // the SQL writer: every derived table has an alias, and what is not SQL
  // (a failed division, the notice of a lone field list) becomes a
  // comment.
  bool plain_sql = false;
  // What ends the names the SQL writer makes (RA names cannot hold "_",
  // so they never collide).
  std::string_view alias_mark = {};
  // Whether a set operand may be a query in brackets; where not (SQLite),
  // such an operand becomes a derived table.
  bool bracketed_set_operands = true;
  // How the engines the SQL runs on group set operators written without
  // brackets: with INTERSECT before UNION and EXCEPT, as the standard says
  // (PostgreSQL, MariaDB, DuckDB, H2), or all from the left (SQLite).
  // Standard SQL must run on both kinds.
  bool intersect_first = true, from_the_left = false;
  // How deep queries in brackets may nest in a statement (0: as deep as
  // they come). Beyond nested_derived_tables, every derived table is named
  // in a WITH clause before the query, so that no query nests in another's
  // FROM clause: SQLite's parser has a stack of fixed depth, which a dozen
  // levels of derived tables fill. Beyond nested_queries, the statement
  // fails with an error: MariaDB takes no deeper nesting, and no more
  // WITH elements either.
  std::size_t nested_derived_tables = 0;
  std::size_t nested_queries = 0;
  // How a division is written: as the quotient values of which no
  // divisor row lacks a dividend row (NOT EXISTS twice), which SQLite,
  // MariaDB and H2 run fastest, reading the quotient values off a key;
  // or as a count of matches per value, with UNION ALL for the empty
  // divisor, which PostgreSQL and DuckDB run fastest (bench/sql).
  bool division_by_not_exists = false;
  // Whether the engine has FULL JOIN; where not (MariaDB, H2), a full
  // join is the UNION of a left and a right one.
  bool full_join = true;
  // Whether the engine has NATURAL LEFT, RIGHT and FULL JOIN; where not
  // (H2), a natural outer join is written ON its common fields, which
  // relsql must know, with each of them once in the select list.
  bool natural_outer_joins = true;
  // Whether the engines fold the case of a name written without quotes
  // (PostgreSQL to lower case, H2 to upper case), so that a name of the
  // tables declared in quotes is found only in quotes, spelled as declared.
  bool folds_unquoted_names = false;
  // Whether the engines refuse NULL in a primary key's columns, as the
  // standard says; SQLite keeps rows with NULL there unless the columns
  // are declared NOT NULL.
  bool primary_key_not_null = true;
};

// Every dialect, the default first.
std::span<const sql_dialect> all_dialects();

// A name the dialect wrote, as the user wrote it: without its quotes (no
// name of the language holds a quote character).
std::string as_written(std::string_view written, const sql_dialect& d);

// The dialect of that name, or nullptr.
const sql_dialect* find_dialect(std::string_view name);

// The names of the dialects, for messages: "oracle, standard, ...".
std::string dialect_names();

// The oracle dialect: the script for a line-oriented client that knows
// "set echo on" and MINUS.
const sql_dialect& default_dialect();

// Appends an identifier as the dialect writes it where it may be a name or
// a value. A number stays as it is; of any other name, each part between
// dots that is not a plain identifier of the dialect (it holds "#", starts
// with a digit, or is a reserved word) is quoted on its own, and a name
// with an empty part (A., A..B) is quoted whole, as one name.
void append_sql_identifier(std::string& out, std::string_view identifier, const sql_dialect& d);

// Appends identifiers as append_sql_identifier does, and keeps the written
// form of each name it meets in a slot chosen by its hash: a script names
// few relations and fields, most of them again and again, and a name found
// in its slot costs a comparison where writing it costs a look at every
// character and an append per part and quote. A dialect that quotes nothing
// needs no slots.
class identifier_writer {
 public:
  explicit identifier_writer(const sql_dialect& d) : dialect_(d), slots_(d.open_quote != 0 ? slots : 0) {}
  void append(std::string& out, std::string_view identifier);
  // From here on, where the dialect folds unquoted names, a name's last
  // part that names a column declared in quotes, and a qualifier that names
  // a table declared in quotes, are written in quotes as declared
  // (append_declared_name). Before any name is written. A relation's name
  // and its alias are written again where the grammar tells them
  // (write_as_table_name).
  void keep_declared_names(const schema& tables);

 private:
  struct slot {
    std::string name, written;
  };
  static constexpr std::size_t slots = 1024;
  void write(std::string& out, std::string_view identifier) const;
  const sql_dialect& dialect_;
  std::vector<slot> slots_;
  // The names of the tables and of their columns declared in quotes; the
  // tables outlive the writer.
  std::vector<std::string_view> tables_in_quotes_, columns_in_quotes_;
};

// A table's or a column's name as the dialect writes it: in quotes, as
// declared, where the dialect folds unquoted names and it was declared in
// quotes.
void append_declared_name(std::string& out, std::string_view name, bool quoted, const sql_dialect& d);

// Where an identifier stands when only a name can stand there.
enum class name_place {
  name,   // a relation or a field, which may be qualified
  alias,  // one name, never qualified
};

// An identifier, as append_sql_identifier wrote it, where only a name can
// stand: there a number is a name too (1 is "1", .5 is ".5"), and an
// alias with a dot is one name ("X.Y"). The text to write in its place, or
// nothing when it stays as it is.
std::string written_as(std::string_view written, name_place place, const sql_dialect& d);

// Where the last part of a name as the dialect writes it starts: after its
// last "." outside quotes (S.CITY, S."S#"), or at 0.
std::size_t last_part_start(std::string_view name);

}  // namespace relsql
