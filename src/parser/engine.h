// The parse engine: a table-driven LALR(1) parser over the tables bison
// computes from grammar.y, with its own state and value stacks.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "output/output.h"
#include "check/checks.h"
#include "parser/tree.h"
#include "report/diagnostics.h"
#include "scanner/scanner.h"
#include "sqlgen/rel_expr.h"
#include "sqlgen/script.h"
#include "sqlgen/writer.h"

namespace relsql {

class Parser {
 public:
  Parser(Input& in, Output& sql, const sql_dialect& dialect, Diagnostics& diagnostics)
      : scanner_(in, sql, &diagnostics),
        script_{sql, dialect, {}, {}},
        writer_(dialect),
        diagnostics_(diagnostics) {
    scanner_.read_line_comments(dialect.plain_sql);
    if (dialect.plain_sql) tree_ = &own_tree_;  // the SQL is written from it
  }

  // Parses one statement and prints it; 0 when it was accepted, 1 when it
  // was abandoned (syntax error, full stack, or SQL text too long).
  int yyparse();
  // Writes the diagnostic a broken last statement still holds back.
  void finish();
  // Whether the last parse ended at its statement's ";" (or at the end of
  // the input), rather than at a token its rest is then read from.
  bool statement_ended() const { return statement_ended_; }
  // Whether the last parse read the end of the input.
  bool met_end_of_input() const { return scanner_.at_end_of_input(); }
  // Makes each statement's SQL, before it is wrapped, also go to sql.
  void keep_sql(std::string& sql) { script_.statement_sql = &sql; }
  // Makes each statement's operator tree go to tree.
  void keep_tree(statement_tree& tree) { tree_ = &tree; }
  // Reads the statements in the textbook notation (σ, π, ⨝, ...), whose
  // SQL is made from their operator tree, which is then always built.
  // Before the first parse.
  void read_textbook();
  bool reads_textbook() const { return textbook_; }
  // Checks each statement's names against the tables before it is printed
  // (check/checks.h); in a plain-SQL dialect a statement with an error is
  // printed as a comment that says it. Before the first parse.
  void check_against(const schema& tables);

  static constexpr std::size_t initial_depth = 200;
  static constexpr std::size_t max_depth = 10000;
  // The longest text a statement may build; beyond it the statement is
  // abandoned, so that no input can make the translator's memory explode.
  static constexpr std::size_t max_text = 1 << 20;
  // Texts up to this capacity stay with their stack entry between uses.
  static constexpr std::size_t kept_capacity = 1 << 16;
  // The most nodes a statement's tree may hold by copies of the
  // expressions that names of the textbook notation stand for.
  static constexpr std::size_t max_inlined_nodes = 1 << 14;

 private:
  bool push(int state);
  bool make_entry();
  void set_token_value(rel_expr& v);
  bool grow();
  // What a parse does: the script's generation steps, those and the
  // operator tree, or the tree alone (the plain dialects, whose SQL is
  // written from it).
  enum class parse_mode { script, script_and_tree, tree };
  template <parse_mode mode, bool textbook>
  int parse();
  template <parse_mode mode>
  int reduce(int rule);
  int lex() { return textbook_ ? scanner_.textbook_lex() : scanner_.yylex(); }
  std::size_t start_depth() const { return textbook_ ? 2 : 1; }
  void build_tree(int rule, std::size_t first, std::size_t count);
  tree_node& new_node(tree_node::kind op);
  void keep_fields(tree_node& n, field_list& fields) const;
  void keep_division_fields(std::size_t first);
  void fields_of_tree(tree_node& n) const;
  void take_condition(tree_node& n);
  void take_items(tree_node& n);
  void check_names();
  void write_plain_statement();
  // The textbook notation's tree (textbook_tree.cpp).
  void build_textbook_tree(tree_build how, std::size_t first, std::size_t count);
  int make_textbook_node(tree_node::kind op, std::size_t first, std::initializer_list<std::size_t> operands);
  std::string_view token_text(std::size_t entry) const { return values_[entry].text.view(); }
  tree_value value_of(std::size_t entry) const;
  std::size_t part_entry(std::size_t first, std::size_t count, int skip = 0) const;
  void take_textbook_condition(tree_node& n, std::size_t entry);
  void take_textbook_items(tree_node& n, std::size_t entry);
  void add_connective(tree_condition::kind what, std::size_t first);
  int relation_or_definition(std::size_t entry);
  void keep_definition(const tree_node& assignment);
  void check_aggregate(const tree_item& aggregate, std::size_t entry);
  void empty_stack();
  int abandon(report::kind what, int lookahead);
  void report_and_skip_rest(report::kind what, int lookahead);


  // Diagnostics (diagnose.cpp). A report gives one diagnostic; those that
  // the rest of a broken statement gives are folded into its first one,
  // which waits until the statement's end.
  struct broken_statement {
    report first;
    int folded = 0;  // reports of its rest
  };
  void diagnose(report::kind what, int lookahead);
  void end_statement();
  void write_findings();
  void write_diagnostic(broken_statement& broken, long rest_ends_at);
  std::string found(int lookahead) const;
  std::optional<report::note> unclosed_bracket();
  void mark(report& r, std::uint64_t offset, std::string_view text) const;
  std::string hint(int lookahead, std::string_view previous, const source_position& previous_at,
                   const source_position& at, bool& about_previous);
  bool can_take(int state, int symbol) const;
  bool takes_after_reductions(int symbol) const;
  std::string_view letters_ahead() const;
  std::string textbook_hint(int lookahead, std::string_view previous, bool& about_previous);
  std::optional<report::note> unclosed_subscript();
  static bool is_select(std::string_view word);
  std::string expected_words(int state) const;

  Scanner scanner_;
  sql_script script_;
  sql_writer writer_;  // the SQL of the plain dialects
  Diagnostics& diagnostics_;
  int error_state_ = 0;          // where the last syntax error was found
  bool starts_like_sql_ = false;  // the statement's first word is SELECT
  bool statement_ended_ = false;
  std::optional<broken_statement> broken_;  // the statement whose report waits
  // The two stacks, allocated with their capacity; depth_ entries are in use
  // and the entries beyond are spare.
  std::vector<int> states_;
  std::vector<rel_expr> values_;
  std::size_t depth_ = 0;
  // Whether a value of this statement was long enough to have grown a
  // buffer past kept_capacity (see large_value, engine.cpp).
  bool large_values_ = false;
  // The value entries made so far, values_.size() without its division by
  // the entry size, which every push would pay.
  std::size_t made_ = 0;
  std::size_t capacity_ = 0;
  // With a tree to build: per entry, its stretch of the input and its node.
  statement_tree* tree_ = nullptr;
  // An identifier's entry also holds its text as written, and a quoted
  // operand's entry its value (quoted).
  struct tree_entry {
    input_span at;
    int node = -1;
    // In the textbook notation: where the condition or list of the entry
    // starts among the terms below, or -1.
    int part = -1;
    int token = 0;  // the token shifted, if any
    bool quoted = false;
    bool aliased = false;  // brackets with an alias after them
    std::string word;
  };
  std::vector<tree_entry> tree_entries_;
  // The values of the statement's nodes being read. In the keyword
  // language: the comparisons of the WHERE clause read last, which its
  // restriction or join takes, and the items of the field lists, the last
  // list from the last of list_starts_. In the textbook notation: the terms
  // of the conditions and lists being read, in prefix order, each node
  // taking those of its own from the end (tree_entry::part).
  std::vector<tree_condition> comparisons_;
  std::vector<tree_item> items_;
  std::vector<std::size_t> list_starts_;
  void keep_comparison(tree_entry* e);
  std::size_t nodes_ = 0;  // of the tree's nodes, the statement's
  // With tables to check against: the tree the parser builds for itself when
  // no one else asked for one, and whether it keeps the input's text only
  // for the checks, and so drops it after each statement.
  std::optional<name_checks> checks_;
  statement_text statement_;  // of the checks, with the statement's tokens
  std::vector<statement_token> tokens_;
  statement_tree own_tree_;
  bool drops_text_ = false;
  // The textbook notation: whether it is read, and the names the
  // statements so far assigned, each with its expression's nodes, children
  // before parents.
  bool textbook_ = false;
  struct definition {
    std::string name;
    std::vector<tree_node> nodes;
  };
  std::vector<definition> definitions_;
};

}  // namespace relsql
