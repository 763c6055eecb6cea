// Division: DIVIDEBY, written as a query that keeps a quotient row when the
// dividend pairs it with as many divisor rows as the divisor has.
#include <algorithm>
#include <string>
#include <unordered_map>

#include "report/messages.h"
#include "sqlgen/productions.h"

namespace relsql {

namespace {

// An operand's FROM item. A from_part that starts with a blank is the tail of
// a query (a restriction's or a join's); it is made a derived table so that
// its WHERE clause is kept.
std::string source_of(const rel_expr& operand) {
  std::string from = from_part_text(operand);
  if (!from.empty() && from.front() == ' ') return cat("(", select_all, from, ")");
  return from;
}

// Appends item to a separated list; the first item stands alone. (An item
// may be empty, so emptiness does not tell the first one.)
void append_item(std::string& list, bool first, std::string_view separator, std::string_view item) {
  if (!first) list.append(separator);
  list.append(item);
}

void append_equality(std::string& list, bool first, std::string_view left, std::string_view field,
                     std::string_view right) {
  if (!first) list.append(" AND ");
  append(list, left, ".", field, "=", right, ".", field);
}

// Two field lists whose sizes multiply to at most this are compared by a
// plain search; longer ones through a hash set.
constexpr std::size_t short_lists = 256;

// The unqualified names of the divisor's fields, indexed when the lists are
// long so that the field scan stays linear.
class divisor_names {
 public:
  static constexpr std::size_t none = std::size_t(-1);
  divisor_names(const std::vector<std::string>& divisor, std::size_t dividend_fields) : divisor_(divisor) {
    if (dividend_fields * divisor.size() <= short_lists) return;
    for (std::size_t j = divisor.size(); j-- > 0;) index_[fldonly(divisor[j])] = j;
  }
  // The place of the first divisor field of that name, or none.
  std::size_t find(std::string_view field) const {
    if (!index_.empty()) {
      auto at = index_.find(field);
      return at == index_.end() ? none : at->second;
    }
    for (std::size_t j = 0; j < divisor_.size(); ++j)
      if (fldonly(divisor_[j]) == field) return j;
    return none;
  }
  bool has(std::string_view field) const { return find(field) != none; }

 private:
  const std::vector<std::string>& divisor_;
  std::unordered_map<std::string_view, std::size_t> index_;
};

// A source as a FROM item of a subquery: in plain SQL a derived table is
// named.
std::string inner_source(const std::string& source, const sql_dialect& d) {
  if (!d.plain_sql || !source.starts_with('(')) return source;
  return cat(source, " s", d.alias_mark);
}

// A field of a derived table of the plain division, named by its place:
// f1_, f2_, ... for the dividend's, d1_, ... for the divisor's. The names as
// written never name the columns of a derived table, which some engines
// would not keep (SQLite calls a column TRUE "column2").
void append_place(std::string& out, std::string_view letter, std::size_t k, const sql_dialect& d) {
  append(out, letter, std::to_string(k + 1), d.alias_mark);
}

// The fields of a source, each named by its place, as a select list.
std::string placed_fields(const std::vector<std::string>& fields, std::string_view letter, const sql_dialect& d) {
  std::string list;
  for (std::size_t k = 0; k < fields.size(); ++k) {
    append(list, k == 0 ? "" : ",", fldonly(fields[k]), " AS ");
    append_place(list, letter, k, d);
  }
  return list;
}

// An operand of the plain division as the queries that read it: its
// distinct rows with the fields named by place (the dividend's f1_, ...,
// the divisor's d1_, ...), and its distinct rows as they are.
struct operand_queries {
  std::string placed, distinct;
};

// A projection's queries take its select list and its FROM clause as they
// are, each item (less its alias) named by place: its fields then come
// straight from their source. Through a derived table, a column named TRUE
// or FALSE would not keep its name on SQLite, and the field would read as
// the value.
operand_queries projection_queries(std::string_view projection, std::string_view letter, const sql_dialect& d) {
  projection_parts parts = parts_of(projection);
  std::string placed = "Select distinct ";
  std::size_t k = 0;
  for_each_item(parts.items, [&](std::string_view item) {
    append(placed, k == 0 ? "" : ",", item_of(item).expression, " AS ");
    append_place(placed, letter, k++, d);
    return true;
  });
  placed.append(parts.rest);
  return {std::move(placed), std::string(projection)};
}

// Any other operand's queries select its fields from it by name.
operand_queries source_queries(const std::vector<std::string>& fields, std::string_view fields_as_listed,
                               std::string_view source, std::string_view letter, const sql_dialect& d) {
  return {cat("Select distinct ", placed_fields(fields, letter, d), " from ", source),
          cat("Select distinct ", fields_as_listed, " from ", source)};
}

// The division in plain SQL: the dividend's distinct rows, each joined
// with the divisor rows that agree with it on the common fields, grouped
// by the quotient fields; a group is a quotient row when it met as many
// divisor rows as the divisor has. The left join keeps a group that met
// none, which an empty divisor makes a quotient row. A quotient field
// compared with itself keeps a NULL in it from meeting any divisor row, as
// "=" between the dividend's rows would. One pass over each operand, where
// a count per row reads the dividend again for every row.
std::string plain_division(const std::vector<std::string>& dividend_fields, const divisor_names& common,
                           const operand_queries& dividend, const operand_queries& divisor, const sql_dialect& d) {
  std::string quotient, on, grouped, counted;
  for (std::size_t i = 0; i < dividend_fields.size(); ++i) {
    std::string_view u = fldonly(dividend_fields[i]);
    std::string dividend_field = cat("R1y", d.alias_mark, ".");
    append_place(dividend_field, "f", i, d);
    std::size_t j = common.find(u);
    std::string condition;
    if (j == divisor_names::none) {  // a quotient field
      append(quotient, quotient.empty() ? "" : ",", dividend_field, " AS ", u);
      append(grouped, grouped.empty() ? "" : ",", dividend_field);
      condition = cat(dividend_field, "=", dividend_field);
    } else {
      std::string divisor_field = cat("R2x", d.alias_mark, ".");
      append_place(divisor_field, "d", j, d);
      if (counted.empty()) counted = divisor_field;
      condition = cat(dividend_field, "=", divisor_field);
    }
    append(on, on.empty() ? "" : " AND ", condition);
  }
  return cat("Select ", quotient, " from (", dividend.placed, ") R1y", d.alias_mark, " left join (", divisor.placed,
             ") R2x", d.alias_mark, " on ", on, " group by ", grouped, " having count(", counted, ") = (select ",
             d.count_all, " from (", divisor.distinct, ") c", d.alias_mark, ")");
}

}  // namespace

// 32  setexpr : rel DIVIDEBY rel
void setexpr_32(rel_expr& out, rel_expr& divisor, sql_script& script) {
  const sql_dialect& d = script.dialect;
  out.no_merge = true;
  out.set_operator = {};
  const std::vector<std::string>& divisor_fields = divisor.fields.names();
  int n = static_cast<int>(out.fields.names().size()), m = static_cast<int>(divisor_fields.size());
  if (n <= m) {
    script.findings.push_back({true, cat("the dividend of DIVIDEBY has ", std::to_string(n), " known fields, not more than the ",
                                         std::to_string(m), " of its divisor, so the division means nothing")});
    out.text = message::too_few_dividend_fields(n, m);
    if (d.plain_sql && script.failure.empty()) script.failure = out.text.view();
    return;
  }

  std::string r1 = source_of(out), r2 = source_of(divisor);
  std::string r1_inner = inner_source(r1, d), r2_inner = inner_source(r2, d);
  std::string alias1 = cat("R1x", d.alias_mark), alias2 = cat("R1y", d.alias_mark);
  std::string aliasd = divisor.is_query ? cat("R2x", d.alias_mark) : cat(r2, "x");

  field_list dividend = std::move(out.fields);
  out.fields.clear();
  const std::vector<std::string>& dividend_fields = dividend.names();
  std::string r1_field_list, numerators, outer_join, inner_join, denominators;
  bool firstfield = true, firstfield2 = true;
  divisor_names common(divisor_fields, dividend_fields.size());
  for (std::size_t i = 0; i < dividend_fields.size(); ++i) {
    std::string_view u = fldonly(dividend_fields[i]);
    append_item(r1_field_list, i == 0, ",", u);
    if (common.has(u)) {
      append_equality(inner_join, firstfield2, alias2, u, aliasd);
      firstfield2 = false;
    } else {
      append_item(numerators, firstfield, ",", u);
      append_equality(outer_join, firstfield, alias2, u, alias1);
      firstfield = false;
      out.fields.push_back(dividend_fields[i]);
    }
  }
  for (std::size_t j = 0; j < divisor_fields.size(); ++j)
    append_item(denominators, j == 0, ",", fldonly(divisor_fields[j]));
  if (d.plain_sql && script.failure.empty() && (m == 0 || firstfield || firstfield2)) {
    // what would leave the SQL incomplete
    std::string_view failure = m == 0 ? message::divisor_without_fields
                               : firstfield2 ? message::no_common_field
                                             : message::no_quotient_field;
    script.failure = failure;
    script.findings.push_back({true, std::string(failure.substr(std::string_view("ERROR: ").size()))});
  }

  if (d.plain_sql) {
    auto queries = [&](const rel_expr& operand, const std::vector<std::string>& fields, std::string_view listed,
                       std::string_view source, std::string_view letter) {
      return operand.kind == projection ? projection_queries(operand.text.view(), letter, d)
                                        : source_queries(fields, listed, source, letter, d);
    };
    operand_queries dividend_queries = queries(out, dividend_fields, r1_field_list, r1_inner, "f");
    out.text = plain_division(dividend_fields, common, dividend_queries,
                              queries(divisor, divisor_fields, denominators, r2_inner, "d"), d);
    return;
  }

  // Written at once: the quotient rows, then the count of each one's rows
  // among the pairs with the divisor, then the divisor's count.
  std::string_view count = "(select ", from = " from ";
  out.text.assign("Select distinct ", numerators, from, r1, " ", alias1, " where", " ",
                  count, d.count_all, from,
                  "(Select distinct ", r1_field_list, from, r1_inner, " ) ", alias2, ",",
                  " (Select distinct ", denominators, from, r2_inner, " ) ", aliasd, " where",
                  " ", outer_join, " AND ", inner_join, ") =", " ",
                  count, d.count_all, from,
                  "(Select distinct ", denominators, from, r2_inner, "  ) ", ")");
}

}  // namespace relsql
