// Division: DIVIDEBY, written as a query that keeps a quotient row when the
// dividend pairs it with as many divisor rows as the divisor has.
#include <algorithm>
#include <array>
#include <charconv>
#include <string>
#include <unordered_map>

#include "report/messages.h"
#include "sqlgen/steps.h"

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
// Made in a buffer of its own and appended at once: one call where three
// appends would cost several times the name's few characters.
void append_place(std::string& out, char letter, std::size_t k, const sql_dialect& d) {
  std::array<char, 32> name;
  name[0] = letter;
  char* end = std::to_chars(name.data() + 1, name.data() + 21, k + 1).ptr;
  end = copy_part(end, d.alias_mark.substr(0, 8));
  out.append(name.data(), static_cast<std::size_t>(end - name.data()));
}

// The query of an operand that is a projection, in brackets or not, or
// nothing.
std::string_view projection_query(const rel_expr& operand) {
  if (operand.kind == projection) return operand.text.view();
  if (operand.kind != bracketed_projection) return {};
  std::string_view query = operand.text.view();
  while (query.starts_with('(')) query = inner_query(query);
  return query;
}

// An operand's rows, after select ("Select distinct " or "Select "), with
// its fields named by place: the dividend's f1_, ..., the divisor's d1_,
// .... A projection, in brackets or not, gives its select list and its FROM
// clause as they are, each item (less its alias) named by place: its
// fields then come straight from their source, by the names the division
// matches, where a derived table of it would have the aliases' names.
// Through a derived table, a column named TRUE or FALSE would not keep its
// name on SQLite, and the field would read as the value. Any other
// operand's fields are selected from it by name.
void append_placed_rows(std::string& out, std::string_view select, const rel_expr& operand,
                        const std::vector<std::string>& fields, char letter, const sql_dialect& d) {
  out.append(select);
  std::size_t k = 0;
  auto place = [&](std::string_view expression) {
    append(out, k == 0 ? "" : ",", expression, " AS ");
    append_place(out, letter, k++, d);
  };
  if (std::string_view query = projection_query(operand); !query.empty()) {
    projection_parts parts = parts_of(query);
    for_each_item(parts.items, [&](std::string_view item) {
      place(item_of(item).expression);
      return true;
    });
    out.append(parts.rest);
  } else {
    for (const std::string& field : fields) place(fldonly(field));
    append(out, " from ", inner_source(source_of(operand), d));
  }
}

// An operand's distinct rows as they are.
void append_distinct_rows(std::string& out, const rel_expr& operand, const std::vector<std::string>& fields,
                          const sql_dialect& d) {
  if (std::string_view query = projection_query(operand); !query.empty()) {
    out.append(query);
    return;
  }
  out.append("Select distinct ");
  for (std::size_t j = 0; j < fields.size(); ++j) append(out, j == 0 ? "" : ",", fldonly(fields[j]));
  append(out, " from ", inner_source(source_of(operand), d));
}

// A field of the plain division's derived tables: R1y_.f1_, R2x_.d1_, ...
void append_placed_field(std::string& out, std::string_view table, char letter, std::size_t k,
                         const sql_dialect& d) {
  append(out, table, d.alias_mark, ".");
  append_place(out, letter, k, d);
}

// The division in plain SQL: the dividend's distinct rows, each joined
// with the divisor rows that agree with it on the common fields, grouped
// by the quotient fields; a group is a quotient row when it met as many
// divisor rows as the divisor has. An empty divisor makes every quotient
// value a quotient row: a left join keeps the groups that met no divisor
// row, or, after an inner join, a UNION adds the dividend's quotient values
// when the divisor has no rows (see division_by_left_join). A quotient field
// compared with itself keeps a NULL in it from meeting any divisor row, as
// "=" between the dividend's rows would. One pass over each operand, where
// a count per row reads the dividend again for every row. With no common
// field every dividend row meets every divisor row: the quotient is the
// dividend's rows (without NULLs where the divisor has rows, as above).
std::string plain_division(const rel_expr& dividend, const std::vector<std::string>& dividend_fields,
                           const rel_expr& divisor, const std::vector<std::string>& divisor_fields,
                           const divisor_names& common, const sql_dialect& d) {
  std::string quotient, on, grouped, counted, every_quotient;
  for (std::size_t i = 0; i < dividend_fields.size(); ++i) {
    std::string_view u = fldonly(dividend_fields[i]);
    std::string field;  // R1y_.f1_, short enough to need no allocation
    append_placed_field(field, "R1y", 'f', i, d);
    append(on, on.empty() ? "" : " AND ", field, "=");
    if (std::size_t j = common.find(u); j == divisor_names::none) {  // a quotient field
      append(quotient, quotient.empty() ? "" : ",", field, " AS ", u);
      append(grouped, grouped.empty() ? "" : ",", field);
      on.append(field);
      if (!every_quotient.empty()) every_quotient += ',';
      append_placed_field(every_quotient, "e", 'f', i, d);
      append(every_quotient, " AS ", u);
    } else {
      std::size_t at = on.size();
      append_placed_field(on, "R2x", 'd', j, d);
      if (counted.empty()) counted = on.substr(at);
    }
  }
  std::string text;
  text.reserve(3 * (dividend.text.size() + divisor.text.size() + on.size()) + 240);
  if (counted.empty()) {
    append(text, "Select distinct ", quotient, " from (");
    append_placed_rows(text, "Select distinct ", dividend, dividend_fields, 'f', d);
    append(text, ") R1y", d.alias_mark, " where ", on, " OR not exists (");
    append_distinct_rows(text, divisor, divisor_fields, d);
    text += ')';
    return text;
  }
  append(text, "Select ", quotient, " from (");
  append_placed_rows(text, "Select distinct ", dividend, dividend_fields, 'f', d);
  append(text, ") R1y", d.alias_mark, d.division_by_left_join ? " left join (" : " join (");
  append_placed_rows(text, "Select distinct ", divisor, divisor_fields, 'd', d);
  append(text, ") R2x", d.alias_mark, " on ", on, " group by ", grouped, " having count(", counted,
         ") = (select ", d.count_all, " from (");
  append_distinct_rows(text, divisor, divisor_fields, d);
  append(text, ") c", d.alias_mark, ")");
  if (!d.division_by_left_join) {
    // Without DISTINCT the engines read the dividend into the query rather
    // than into a table of its distinct rows first, which they then skip
    // when the divisor has rows.
    append(text, " UNION Select distinct ", every_quotient, " from (");
    append_placed_rows(text, "Select ", dividend, dividend_fields, 'f', d);
    append(text, ") e", d.alias_mark, " where not exists (");
    append_distinct_rows(text, divisor, divisor_fields, d);
    text += ')';
  }
  return text;
}

// The division for the default script: the quotient rows whose count of
// rows among the pairs with the divisor is the divisor's count, all
// written at once.
std::string counted_division(const rel_expr& dividend, const std::vector<std::string>& dividend_fields,
                             const rel_expr& divisor, const std::vector<std::string>& divisor_fields,
                             const divisor_names& common, const sql_dialect& d) {
  std::string r1 = source_of(dividend), r2 = source_of(divisor);
  std::string r1_inner = inner_source(r1, d), r2_inner = inner_source(r2, d);
  std::string alias1 = cat("R1x", d.alias_mark), alias2 = cat("R1y", d.alias_mark);
  std::string aliasd = divisor.is_query ? cat("R2x", d.alias_mark) : cat(r2, "x");
  std::string r1_field_list, numerators, outer_join, inner_join, denominators;
  for (std::size_t i = 0; i < dividend_fields.size(); ++i) {
    std::string_view u = fldonly(dividend_fields[i]);
    append_item(r1_field_list, i == 0, ",", u);
    if (common.has(u)) {
      append_equality(inner_join, inner_join.empty(), alias2, u, aliasd);
    } else {
      append_item(numerators, outer_join.empty(), ",", u);
      append_equality(outer_join, outer_join.empty(), alias2, u, alias1);
    }
  }
  for (std::size_t j = 0; j < divisor_fields.size(); ++j)
    append_item(denominators, j == 0, ",", fldonly(divisor_fields[j]));
  std::string_view count = "(select ", from = " from ";
  return cat("Select distinct ", numerators, from, r1, " ", alias1, " where", " ",
             count, d.count_all, from,
             "(Select distinct ", r1_field_list, from, r1_inner, " ) ", alias2, ",",
             " (Select distinct ", denominators, from, r2_inner, " ) ", aliasd, " where",
             " ", outer_join, " AND ", inner_join, ") =", " ",
             count, d.count_all, from,
             "(Select distinct ", denominators, from, r2_inner, "  ) ", ")");
}

}  // namespace

// setexpr : rel DIVIDEBY rel
void division_of(rel_expr& out, rel_expr& divisor, sql_script& script) {
  const sql_dialect& d = script.dialect;
  out.no_merge = true;
  out.set_operator = {};
  const std::vector<std::string>& divisor_fields = divisor.fields.names();
  int n = static_cast<int>(out.fields.names().size()), m = static_cast<int>(divisor_fields.size());
  // The checks against tables report the divisions that fail, knowing more.
  if (n <= m) {
    if (!script.names_checked)
      script.findings.push_back({true, cat("the dividend of DIVIDEBY has ", std::to_string(n),
                                           n == 1 ? " known field" : " known fields", ", not more than the ",
                                           std::to_string(m), " of its divisor, so the division means nothing")});
    out.text = message::too_few_dividend_fields(n, m);
    if (d.plain_sql && script.failure.empty()) script.failure = out.text.view();
    return;
  }

  field_list dividend = std::move(out.fields);
  out.fields.clear();
  const std::vector<std::string>& dividend_fields = dividend.names();
  divisor_names common(divisor_fields, dividend_fields.size());
  bool has_common = false;
  for (const std::string& field : dividend_fields) {
    if (common.has(fldonly(field)))
      has_common = true;
    else
      out.fields.push_back(field);
  }
  bool has_quotient = !out.fields.names().empty();
  if (d.plain_sql && script.failure.empty() && (m == 0 || !has_quotient)) {
    // what would leave the SQL incomplete
    std::string_view failure = m == 0 ? message::divisor_without_fields : message::no_quotient_field;
    script.failure = failure;
    if (!script.names_checked)
      script.findings.push_back({true, std::string(failure.substr(std::string_view("ERROR: ").size()))});
  }
  out.text = (d.plain_sql ? plain_division : counted_division)(out, dividend_fields, divisor, divisor_fields, common, d);
  if (d.plain_sql && !d.division_by_left_join && has_common) out.set_operator = "UNION";
}

}  // namespace relsql
