// The SQL writer's work on one statement (writer.h): a tree_writer makes
// each node's query (query.h) from its operands' queries. Its members are
// defined by concern: writer.cpp the keyword language's operators,
// writer_division.cpp division, writer_textbook.cpp the textbook
// notation's own operators.
#pragma once

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sqlgen/query.h"
#include "sqlgen/sql_text.h"
#include "sqlgen/writer.h"

namespace relsql::tree_sql {

// A name as written, in two: what stands before its last ".", and after.
struct split_name {
  std::string_view qualifier, field;
};
inline split_name split(std::string_view name) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return {{}, name};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

inline std::string_view last_part(std::string_view name) { return split(name).field; }

// What an operand's query is, for the node above it.
struct built {
  query_ptr q;
  bool relation = false;  // a relation alone: q selects * from it
};

// Appends later's fields that first lacks, when both are known.
inline void merge_fields(std::vector<std::string>& first, const std::vector<std::string>& later) {
  if (first.empty() || later.empty()) return;
  for (const std::string& f : later)
    if (std::find(first.begin(), first.end(), f) == first.end()) first.push_back(f);
}

// Whether a query is one SELECT of * without grouping.
inline bool selects_all(const query& q) { return q.kind == query::select && q.columns.empty() && q.group_by.empty(); }

// Whether a query is one SELECT of named columns without grouping: a
// projection's, or a product's of projections.
inline bool selects_columns(const query& q) {
  return q.kind == query::select && !q.columns.empty() && q.group_by.empty() &&
         std::none_of(q.columns.begin(), q.columns.end(), [](const select_column& c) { return c.all; });
}

// Whether a query is one SELECT over several FROM items without
// grouping: a product's or a join's, whose WHERE clause sees every column
// of its items.
inline bool over_from_items(const query& q) {
  return q.kind == query::select && q.from.size() > 1 && q.group_by.empty();
}

// A query whose rows feed a query that removes duplicates itself: its own
// DISTINCT would only sort or hash them once more.
inline void spare_distinct(query& q) {
  if (q.kind == query::select) q.distinct = false;
}

class tree_writer {
 public:
  tree_writer(const statement_tree& tree, const sql_dialect& d, identifier_writer& names, const schema* tables,
              query_arena& arena, written_sql& out)
      : tree_(tree), d_(d), names_(names), tables_(tables), arena_(arena), out_(out) {}
  query_ptr statement() {
    built b = build(static_cast<std::size_t>(tree_.root));
    if (tables_ && out_.failure.empty()) settle_distinct(*b.q);
    return std::move(b.q);
  }

 private:
  const tree_node& node(std::size_t k) const { return tree_.nodes[k]; }
  query_ptr select_all_from(from_source source, bool distinct);

  // What the statement reports (writer.cpp).
  void fail(std::string message, bool report = true);
  void find(bool error, std::string message);

  // Names and values as the dialect writes them (writer.cpp).
  void write_again(std::string& sql, std::size_t start, name_place place);
  void append_name(std::string& sql, std::string_view written);
  void append_alias(std::string& sql, std::string_view written);
  void append_table_name(std::string& sql, std::string_view written, name_place place);
  std::string name(std::string_view written) {
    std::string sql;
    append_name(sql, written);
    return sql;
  }
  std::string alias(std::string_view written) {
    std::string sql;
    append_alias(sql, written);
    return sql;
  }
  std::string table_name(std::string_view written, name_place place) {
    std::string sql;
    append_table_name(sql, written, place);
    return sql;
  }
  void append_value(std::string& sql, const tree_value& v);

  // Conditions (writer.cpp), appended to the text they stand in: a
  // condition's SQL is most of its predicate's, and temporary strings for
  // its parts would cost more than the writing.
  // Appends a field of a condition as SQL; false where it names no column
  // the query can give it.
  using resolver = bool (tree_writer::*)(std::string& sql, const tree_value&, const void*);
  bool as_written(std::string& sql, const tree_value& v, const void*) {
    append_value(sql, v);
    return true;
  }
  struct columns_in_scope {
    const query* q;
    std::string_view alias;  // the name brackets gave the operand, if any
  };
  bool as_column(std::string& sql, const tree_value& v, const void* scope);
  static bool names_a_relation_twice(const query& q);
  std::optional<select_column> from_column(const query& q, std::string_view written);
  bool as_from_column(std::string& sql, const tree_value& v, const void* scope);
  static constexpr std::string_view comparator_sql[] = {" = ", " <> ", " < ", " <= ", " > ", " >= "};
  bool condition(std::string& sql, const std::vector<tree_condition>& c, std::size_t& k, resolver r,
                 const void* scope, bool inner);
  bool conjuncts(const tree_node& n, resolver r, const void* scope, std::vector<predicate>& out);
  void add_condition_as_written(const tree_node& n, query& q) {
    conjuncts(n, &tree_writer::as_written, nullptr, q.where);
  }

  // The queries of the keyword language's operators (writer.cpp).
  built build(std::size_t k);
  void table_source(const tree_node& n, from_source& s);
  built relation(const tree_node& n);
  from_source derived(built&& b, const tree_node& operand, std::string_view fallback);
  bool columns_of(const from_source& s, std::vector<select_column>& out);
  void name_columns(query& q, const tree_node& operand);
  bool restricts_product(std::size_t k) const;
  built restriction(const tree_node& n);
  built restrict(const tree_node& n, built b);
  void check_projection_fields(const tree_node& n, const tree_node& projection);
  void add_column(std::vector<select_column>& columns, std::string_view qualifier, std::string_view field,
                  const tree_item& item);
  static bool exposes(const query& q, std::string_view qualifier);
  built with_whole_sides(std::size_t k);
  built projection(const tree_node& n);
  built project(const tree_node& n, built b);
  built join(const tree_node& n);
  std::string repeated_alias(const query& q, std::string_view relation);
  std::string add_table(query& product, from_source s);
  void product_side(query& product, std::vector<select_column>& columns, bool& named, built&& b,
                    const tree_node& operand, std::string_view fallback);
  built product(const tree_node& n);
  query_ptr set_operand(built&& b);
  bool grouped(const query& operand, std::string_view op, bool right) const;
  built set_operation(const tree_node& n);

  // Division (writer_division.cpp).
  // An operand of a division as a query and the expressions of its fields
  // (the names the division matches, before any alias), each named by its
  // field's last part: a projection's own expressions over its FROM list,
  // so that they come straight from their tables, or else the columns of a
  // derived table of the operand.
  struct division_operand {
    query_ptr q;  // its FROM list and WHERE clause; no columns
    std::vector<select_column> fields;
  };
  division_operand division_rows(std::size_t k, const std::vector<std::string>& fields);
  static std::string expression(const select_column& c) {
    return c.qualifier.empty() ? c.field : cat(c.qualifier, ".", c.field);
  }
  query_ptr division_columns(std::size_t k, const std::vector<std::string>& fields,
                             const std::vector<std::string>& wanted, bool distinct);
  built division(const tree_node& n);
  std::vector<std::string> lookup_names(query& q);
  std::optional<built> division_by_not_exists(std::size_t dividend, std::size_t divisor, const std::vector<std::string>& dividend_fields,
                               const std::vector<std::string>& divisor_fields, const std::vector<std::string>& quotient,
                               const std::vector<std::string>& common);

  // The textbook notation's own operators (writer_textbook.cpp).
  from_source operand_source(std::size_t k, std::string_view fallback);
  query_ptr two_joined(const tree_node& n, from_source::joining how, bool spelled = false);
  void spell_natural(const tree_node& n, query& q, bool must);
  built joined(const tree_node& n, from_source::joining how) { return {two_joined(n, how), false}; }
  built full_join(const tree_node& n);
  query_ptr semijoin_query(const tree_node& n, std::size_t side);
  built semijoin(const tree_node& n, std::size_t side);
  built antijoin(const tree_node& n);
  built rename(const tree_node& n);
  built grouping(const tree_node& n);

  // Keys and NOT NULL (writer_keys.cpp). A key as the names of its
  // columns, unquoted.
  using key_list = std::vector<std::vector<std::string>>;
  const schema::column* table_column(const schema::table& t, std::string_view written) const;
  bool never_null(const schema::table& t, const schema::column& c) const;
  std::optional<bool> has_column(const from_source& s, std::string_view written) const;
  bool of_item(const query& q, const select_column& c, const from_source& s) const;
  // Whether a column of q's FROM items is never NULL there.
  bool never_null(const query& q, const select_column& c) const;
  key_list table_keys(const from_source& s) const;
  std::optional<std::vector<std::string>> kept_key(const query& q, const from_source& s,
                                                   const std::vector<std::string>& key) const;
  key_list settle_distinct(query& q);

  // The fields relsql knows of a node's result (writer.cpp).
  std::vector<std::string> known_fields(std::size_t k) const;

  const statement_tree& tree_;
  const sql_dialect& d_;
  identifier_writer& names_;
  const schema* tables_;
  query_arena& arena_;
  written_sql& out_;
  // The divisions written by NOT EXISTS so far: each names its tables
  // apart from those of the divisions inside it, which its lookups would
  // otherwise reach.
  int divisions_ = 0;
  // Whether a product's side that projects a relation becomes a derived
  // table, not the relation's columns in the product's select list.
  bool whole_sides_ = false;
};

}  // namespace relsql::tree_sql
