// Division: DIVIDEBY, written as a query that keeps a quotient row when the
// dividend pairs it with as many divisor rows as the divisor has.
#include <string>
#include <unordered_set>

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
  divisor_names(const std::vector<std::string>& divisor, std::size_t dividend_fields) : divisor_(divisor) {
    if (dividend_fields * divisor.size() <= short_lists) return;
    for (const std::string& name : divisor) index_.insert(fldonly(name));
  }
  bool has(std::string_view field) const {
    if (!index_.empty()) return index_.contains(field);
    for (const std::string& name : divisor_)
      if (fldonly(name) == field) return true;
    return false;
  }

 private:
  const std::vector<std::string>& divisor_;
  std::unordered_set<std::string_view> index_;
};

// A source as a FROM item of a subquery: in plain SQL a derived table is
// named.
std::string inner_source(const std::string& source, const sql_dialect& d) {
  if (!d.plain_sql || !source.starts_with('(')) return source;
  return cat(source, " s", d.alias_mark);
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
  std::string aliasd = divisor.is_query || d.plain_sql ? cat("R2x", d.alias_mark) : cat(r2, "x");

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

  // Written at once: the quotient rows, then the count of each one's rows
  // among the pairs with the divisor, then the divisor's count.
  std::string_view count = "(select ", from = " from ";
  std::string_view count_alias = d.plain_sql ? "c" : "", count_mark = d.plain_sql ? d.alias_mark : "";
  out.text.assign("Select distinct ", numerators, from, r1, " ", alias1, " where", " ",
                  count, d.count_all, from,
                  "(Select distinct ", r1_field_list, from, r1_inner, " ) ", alias2, ",",
                  " (Select distinct ", denominators, from, r2_inner, " ) ", aliasd, " where",
                  " ", outer_join, " AND ", inner_join, ") =", " ",
                  count, d.count_all, from,
                  "(Select distinct ", denominators, from, r2_inner, "  ) ", count_alias, count_mark, ")");
}

}  // namespace relsql
