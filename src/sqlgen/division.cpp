// Division: DIVIDEBY, written as a query that keeps a quotient row when the
// dividend pairs it with as many divisor rows as the divisor has.
#include <algorithm>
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

// The division for the default script: the quotient rows whose count of
// rows among the pairs with the divisor is the divisor's count, all
// written at once.
std::string counted_division(const rel_expr& dividend, const std::vector<std::string>& dividend_fields,
                             const rel_expr& divisor, const std::vector<std::string>& divisor_fields,
                             const divisor_names& common, const sql_dialect& d) {
  std::string r1 = source_of(dividend), r2 = source_of(divisor);
  std::string_view alias1 = "R1x", alias2 = "R1y";
  std::string aliasd = divisor.is_query ? std::string("R2x") : cat(r2, "x");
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
             "(Select distinct ", r1_field_list, from, r1, " ) ", alias2, ",",
             " (Select distinct ", denominators, from, r2, " ) ", aliasd, " where",
             " ", outer_join, " AND ", inner_join, ") =", " ",
             count, d.count_all, from,
             "(Select distinct ", denominators, from, r2, "  ) ", ")");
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
    return;
  }

  field_list dividend = std::move(out.fields);
  out.fields.clear();
  const std::vector<std::string>& dividend_fields = dividend.names();
  divisor_names common(divisor_fields, dividend_fields.size());
  for (const std::string& field : dividend_fields)
    if (!common.has(fldonly(field))) out.fields.push_back(field);
  out.text = counted_division(out, dividend_fields, divisor, divisor_fields, common, d);
}

}  // namespace relsql
