// relsql as a library: a translator reads relational-algebra statements
// and yields them one at a time, each as a value with its place, its text,
// its SQL, the fields of its result, its operator tree and its reports.
//
//   relsql::translator t = relsql::translator::of_text("(SNAME): S;", {.dialect = "sqlite"});
//   for (relsql::statement_value s; t.next(s);)
//     use(s.sql, s.tree, s.reports);
//
// Only the standard library is needed to read this header.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace relsql {

// Where a character stands: the file as named on the command line
// ("<stdin>" for standard input), and its line and column, both from 1. A
// column counts characters: a UTF-8 sequence is one, and so is a tab.
struct source_position {
  std::string_view file;
  long line = 0, column = 0;
};

// One report: its kind, where it stands, the token it names, its message,
// hints, what of the statement was skipped, and notes at other places. Its
// line on standard error reads "FILE:LINE:COLUMN: SEVERITY: MESSAGE; HINT
// (SKIPPED)", a line per note after it; the script shows the reports of
// an abandoned statement and of an unterminated comment as
// "/* WHAT ->TOKEN<- */", with " skipped: REST" before the " */" where a
// failed statement's rest was not translated.
struct report {
  enum class kind {
    syntax_error, stack_overflow, text_too_long,  // a statement abandoned
    unterminated_comment,
    empty_statement,
    finding,  // of a generation step: a field that cannot be, a division that means nothing; or a -- comment
    schema,   // a name or a type the database's tables do not have (--schema)
    engine,   // the database's, when --run runs a statement
  };
  enum class severity { error, warning, note };
  struct note {
    source_position at;
    std::string message;
  };
  kind what = kind::finding;
  severity level = severity::error;
  source_position at = {};
  std::string token = {};  // the token reported, as the script shows it
  std::string message = {};
  std::vector<std::string> hints = {};
  std::string skipped = {};  // what of the statement was not read, if anything
  std::string rest = {};     // the tokens skipped, as the script shows them
  std::vector<note> notes = {};
  // The line of the input the report is about, as read (when it was still
  // held), and how many characters from `at` on the mark under it spans.
  std::string source = {};
  std::size_t width = 1;
};

// A stretch of the input, by offsets: [start, end).
struct input_span {
  std::uint64_t start = 0, end = 0;
};

// A value a condition compares: a field by its name as written, with its
// qualifier if it has one ("S.S#"), a number as written ("-1.5"), or a
// quoted text without its quotes ("New York"): field, number, quoted.
struct tree_value {
  enum kind { field, number, quoted };
  kind what = field;
  std::string text;
  input_span at;
};

// A condition in prefix order: an `all` (AND), `any` (OR) or `negation`
// (NOT) term is followed by its `parts` operands, each a condition in turn
// (a negation has one); a comparison is one term of its own.
struct tree_condition {
  enum kind { comparison, all, any, negation };
  enum comparator { equal, not_equal, less, less_or_equal, greater, greater_or_equal };
  kind what = comparison;
  comparator op = equal;
  tree_value left, right;  // of a comparison
  std::size_t parts = 0;   // of all, any and negation
};

// An item of a node's list. A projection's field as written ("S.CITY")
// with its new name if it is renamed; a rename's old field and its new
// name; a grouping's key field, or an aggregate: its function (count, sum,
// avg, min, max), its argument ("*" for count(*)) and its name.
struct tree_item {
  std::string name;
  std::string alias;     // the new name, or empty
  std::string function;  // an aggregate's, or empty for a field
  input_span at;
};

// The operator tree of a statement: a node per operator, its operands as
// children in order; brackets make no node, and mixed set operators group
// as the translation groups them. It is the statement's meaning: the SQL,
// the checks, JSON and the page read it, whatever notation the statement
// was written in.
struct tree_node {
  enum kind {
    relation, restriction, projection, join, product, union_of, intersect_of, minus_of, division,
    // the textbook notation's own
    natural_join, left_join, right_join, full_join, left_semijoin, right_semijoin, antijoin, rename, grouping,
    assignment,
  };
  kind op = relation;
  input_span at;                   // the node's own text
  input_span name, alias, detail;  // a relation's name; any alias; a condition or a projection's list
  std::vector<std::string> fields;  // the fields known after it
  std::vector<std::size_t> children;
  // What the spans above say, as values:
  //  relation: relation_name, and alias_name if it has an alias;
  //  any other node: alias_name, the name brackets around it give it;
  //  restriction: condition; join: condition, empty for JOIN without WHERE
  //   (a join chain has two or more children);
  //  left_join, right_join, full_join: condition, empty for a natural one;
  //  projection: items; rename: relation_name for the relation's new name
  //   (empty if only fields are renamed), items for old field -> new name;
  //  grouping: items, the first `keys` of them the grouping fields, the
  //   rest aggregates;
  //  assignment: relation_name, the name it defines; its one child the
  //   expression. An assignment is no query: later statements of the
  //   same input name its result as a relation.
  std::string relation_name, alias_name;
  std::vector<tree_condition> condition;
  std::vector<tree_item> items;
  std::size_t keys = 0;
};
// "relation", "restriction", ..., "union", "intersect", "minus", "division",
// "natural join", "left join", "right join", "full join", "left semijoin",
// "right semijoin", "antijoin", "rename", "grouping", "assignment".
std::string_view kind_name(tree_node::kind op);

struct statement_tree {
  std::vector<tree_node> nodes;
  int root = -1;  // none, for a statement that failed
  void clear() {
    nodes.clear();
    root = -1;
  }
};

// A statement as the translation yields it.
struct statement_value {
  source_position at;         // where its first token starts
  source_position end;        // just after its last character
  std::uint64_t offset = 0;   // where its text starts in the input
  std::string comments;       // the input's text between the statement before it and this one
  std::string ra;             // as written, up to its ";" (a last one without it ends at its last token)
  // Without ";"; in the plain dialects laid out a clause a line when it is
  // long; empty when the statement is no query.
  std::string sql;
  std::vector<report> reports;
  bool failed = false;  // an error was reported in it
  bool dropped = false;  // forgotten at the reader's request (Ctrl-C at the prompt): it has no reports
  statement_tree tree;  // no root when it failed or is no query
};

// The tables of a database, as the checks of a statement's names read them:
// each table's name and its columns with their types, as declared; and, as
// the SQL writer reads them, which columns are NOT NULL and which sets of
// them are keys.
struct schema {
  // What a column holds, by SQLite's rules for a declared type: INT, CHAR,
  // CLOB, TEXT, REAL, FLOA, DOUB in its name, or none of them.
  enum class type { text, number, other };
  // A name declared in quotes keeps its case where an engine folds the
  // case of names written without them (PostgreSQL, H2): there it is found
  // only in quotes, spelled as declared.
  struct column {
    std::string name;
    type holds = type::other;
    std::string declared = {};  // the type as declared, if it was
    bool quoted = false;
    bool not_null = false;  // declared NOT NULL, or a rowid's INTEGER PRIMARY KEY
  };
  // A PRIMARY KEY or a UNIQUE constraint (or unique index) on columns: no
  // two rows have equal values in all of them. A UNIQUE one lets rows hold
  // NULL there; SQLite's primary key does too, unless it is declared NOT
  // NULL or is the rowid, where the other engines forbid NULL in it.
  struct key {
    std::vector<std::string> columns;  // by their names, as declared
    bool primary = false;
  };
  struct table {
    std::string name;
    std::vector<column> columns;
    bool quoted = false;
    std::vector<key> keys = {};
  };
  std::vector<table> tables;  // in the order of their names
  // Whether a table's name is found only in its own case, as MariaDB on
  // Linux finds it.
  bool table_names_by_case = false;

  // The table of that name, compared without case as the engines compare
  // unquoted names (or by case, as above); nullptr when there is none.
  const table* find(std::string_view name) const;
};

struct translation_options {
  std::string_view dialect = "oracle";  // oracle, standard, postgresql, sqlite, mysql, duckdb
  std::string_view notation = "keywords";  // keywords (REST, DIVIDEBY, ...) or textbook (σ, π, ⨝, ...)
  // Where the line "relsql: FILE: reason\n" of a file that cannot be read
  // goes, at once; standard error when empty.
  std::function<void(std::string_view line)> file_error = {};
  // The tables to check each statement's names against, if any: a
  // statement that names what they lack gets an error (a warning for a
  // doubtful type), and in the plain-SQL dialects no SQL.
  const schema* tables = nullptr;
  // For of_files: when set, the files are read a line at a time, each line
  // only when the statements need it (after the statements before it were
  // yielded), through each_line, which may change it; false ends the input.
  std::function<bool(std::string& line)> each_line = {};
  // The lines take_diagnostics gives: with each report's source line and
  // a mark under its text, and in a terminal's colours.
  bool show_source = false;
  bool colour = false;
  // The errors whose lines take_diagnostics gives, 0 for all; the summary
  // then says how many more there were.
  int error_limit = 0;
};

class translator {
 public:
  // The statements of a text (named `name` in positions), of the named
  // files read one after the other
  // ("-" is standard input; a file that cannot be read is reported through
  // file_error and skipped), of a descriptor,
  // or of the lines read_line gives (each with its line feed; false at the
  // end), read as a terminal's. An unknown dialect throws
  // std::invalid_argument. A UTF-8 byte-order mark at the start of the text
  // or of a file is left out: offsets count the input from after it.
  static translator of_text(std::string text, const translation_options& options, std::string name = "<stdin>");
  static translator of_files(std::vector<std::string> paths, const translation_options& options);
  static translator of_descriptor(int fd, const translation_options& options);
  static translator of_lines(std::function<bool(std::string&)> read_line, const translation_options& options);
  translator(translator&&) noexcept;
  translator& operator=(translator&&) noexcept;
  ~translator();

  // The next statement, with everything read for it: a broken statement's
  // rest belongs to it, up to its ";". False once the input holds no more.
  // A failed read of a descriptor throws std::runtime_error.
  bool next(statement_value& s);
  // The input's text after the last statement, once next is false.
  std::string trailing();
  // The standard-error lines of the reports since the last call, and the
  // summary line ("relsql: N errors, M warnings") once trailing was read.
  std::string take_diagnostics();
  // Forgets the statement being read, its reports with it: next gives it
  // as dropped. For a line reader that drops what was typed (Ctrl-C).
  void drop_statement();
  // Reports an error found after the translation (a database's) at a
  // statement's place, among the diagnostics.
  void report_error(const source_position& at, std::string_view message);
  int errors() const;
  // Whether the input is read from a terminal; whether a file could not be
  // read.
  bool at_terminal() const;
  bool failed_files() const;

 private:
  struct parts;
  translator(std::unique_ptr<parts> p, const translation_options& options);
  std::unique_ptr<parts> parts_;
};

}  // namespace relsql
