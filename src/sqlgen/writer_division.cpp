// Division in the SQL writer (tree_writer.h): the quotient values whose
// dividend rows meet every row of the divisor, as a count of matches.
#include "report/messages.h"
#include "sqlgen/tree_writer.h"
#include "text/lexical.h"

namespace relsql::tree_sql {

tree_writer::division_operand tree_writer::division_rows(std::size_t k, const std::vector<std::string>& fields) {
  built b = build(k);
  division_operand r;
  query& q = *b.q;
  if (selects_columns(q) && q.columns.size() == fields.size() && !b.relation) {
    for (std::size_t j = 0; j < fields.size(); ++j) {
      select_column c = std::move(q.columns[j]);
      c.name = last_part(fields[j]);
      std::string named = name(c.name);
      c.alias = c.field == named ? std::string() : named;
      r.fields.push_back(std::move(c));
    }
    q.columns.clear();
    q.distinct = false;
    r.q = std::move(b.q);
    return r;
  }
  spare_distinct(q);
  r.q = select_all_from(derived(std::move(b), node(k), "t"), false);
  std::string qualifier = r.q->from[0].alias;
  for (const std::string& f : fields)
    r.fields.push_back({.qualifier = qualifier, .field = name(last_part(f)), .name = std::string(last_part(f))});
  return r;
}

// The operand's rows of the fields named, in that order, DISTINCT if asked.
query_ptr tree_writer::division_columns(std::size_t k, const std::vector<std::string>& fields,
                                        const std::vector<std::string>& wanted, bool distinct) {
  division_operand r = division_rows(k, fields);
  for (const std::string& w : wanted)
    for (select_column& c : r.fields)
      if (c.name == last_part(w)) {
        r.q->columns.push_back(std::move(c));
        break;
      }
  r.q->distinct = distinct;
  return std::move(r.q);
}

// A DIVIDEBY B: the quotient values whose dividend rows meet every row
// of the divisor on the common fields. Of the dividend's rows those whose
// common fields are among the divisor's are grouped by the quotient
// fields; a group is kept when it holds as many distinct values of them
// as the divisor has rows of them. An empty divisor keeps every quotient
// value: UNION ALL adds them when it has no rows. Values match by =, so a
// NULL in a quotient or common field meets nothing; a quotient column the
// tables declare NOT NULL needs no test.
built tree_writer::division(const tree_node& n) {
  std::size_t dividend = n.children[0], divisor = n.children[1];
  std::vector<std::string> dividend_fields = known_fields(dividend), divisor_fields = known_fields(divisor);
  std::size_t count = dividend_fields.size(), m = divisor_fields.size();
  auto in_divisor = [&](const std::string& f) {
    return std::any_of(divisor_fields.begin(), divisor_fields.end(),
                       [&](const std::string& g) { return last_part(g) == last_part(f); });
  };
  std::vector<std::string> quotient, common;
  for (const std::string& f : dividend_fields) (in_divisor(f) ? common : quotient).push_back(f);
  if (count <= m) {
    find(true,
         cat("the dividend of DIVIDEBY has ", std::to_string(count), count == 1 ? " known field" : " known fields",
             ", not more than the ", std::to_string(m), " of its divisor, so the division means nothing"));
    fail(message::too_few_dividend_fields(static_cast<int>(count), static_cast<int>(m)), false);
  } else if (m == 0) {
    fail(std::string(message::divisor_without_fields));
  } else if (quotient.empty()) {
    fail(std::string(message::no_quotient_field));
  }
  if (!out_.failure.empty()) return {arena_.make(), false};

  if (d_.division_by_not_exists && !common.empty())
    if (std::optional<built> b = division_by_not_exists(dividend, divisor, dividend_fields, divisor_fields, quotient, common))
      return std::move(*b);
  // Every quotient value, when the divisor has no rows.
  query_ptr every = division_columns(dividend, dividend_fields, quotient, true);
  predicate none{"NOT EXISTS ", division_columns(divisor, divisor_fields, divisor_fields, false), {}};
  if (common.empty()) {  // every dividend row meets every divisor row
    std::string known;
    for (const select_column& c : every->columns)
      if (!never_null(*every, c)) append(known, known.empty() ? "" : " AND ", expression(c), " IS NOT NULL");
    if (known.empty()) return {std::move(every), false};
    none.text = cat("(", known, " OR NOT EXISTS ");
    none.after = ")";
    every->where.push_back(std::move(none));
    return {std::move(every), false};
  }
  every->where.push_back(std::move(none));

  division_operand rows = division_rows(dividend, dividend_fields);
  query_ptr q = std::move(rows.q);
  std::string matched;
  for (const std::string& c : common)
    for (const select_column& f : rows.fields)
      if (f.name == last_part(c)) append(matched, matched.empty() ? "" : ", ", expression(f));
  bool one = common.size() == 1;
  q->where.push_back({one ? cat(matched, " IN ") : cat("(", matched, ") IN "),
                      division_columns(divisor, divisor_fields, common, false),
                      {}});
  std::string groups;
  for (const select_column& f : rows.fields) {
    if (in_divisor(f.name)) continue;
    if (!never_null(*q, f)) q->where.push_back({cat(expression(f), " IS NOT NULL"), nullptr, {}});
    q->group_by.push_back(expression(f));
  }
  query_ptr divisor_rows = arena_.make();
  divisor_rows->distinct = false;
  divisor_rows->columns.push_back({.field = "COUNT(*)", .name = "COUNT(*)"});
  from_source distinct_rows;
  distinct_rows.derived = division_columns(divisor, divisor_fields, common, true);
  distinct_rows.alias = cat("d", d_.alias_mark);
  divisor_rows->from.push_back(std::move(distinct_rows));
  if (one) {
    for (select_column& f : rows.fields)
      if (!in_divisor(f.name)) q->columns.push_back(f);
    q->distinct = false;
    q->having.push_back({cat("COUNT(DISTINCT ", matched, ") = "), std::move(divisor_rows), {}});
  } else {  // the distinct rows of the dividend, grouped: no engine counts
            // distinct pairs
    for (select_column& f : rows.fields) q->columns.push_back(f);
    q->group_by.clear();
    q->distinct = true;
    query_ptr grouped = arena_.make();
    grouped->distinct = false;
    from_source pairs;
    pairs.derived = std::move(q);
    pairs.alias = cat("t", d_.alias_mark);
    grouped->from.push_back(std::move(pairs));
    for (const std::string& f : quotient) {
      std::string field = name(last_part(f));
      grouped->columns.push_back({.field = field, .name = std::string(last_part(f))});
      grouped->group_by.push_back(field);
    }
    grouped->having.push_back({"COUNT(*) = ", std::move(divisor_rows), {}});
    q = std::move(grouped);
  }
  query_ptr u = arena_.make();
  u->kind = query::set;
  u->op = "UNION ALL";
  u->left = std::move(q);
  u->right = std::move(every);
  return {std::move(u), false};
}

// The names by which a lookup reaches the columns of a division's derived
// table: their own, but for TRUE and FALSE, which SQLite reads as values
// even after the table's name and a dot: those get names of their own.
std::vector<std::string> tree_writer::lookup_names(query& q) {
  std::vector<std::string> names;
  for (select_column& c : q.columns) {
    if (same_name_but_case(c.name, "TRUE") || same_name_but_case(c.name, "FALSE")) c.alias = cat(c.name, d_.alias_mark);
    names.push_back(c.alias.empty() ? name(c.name) : c.alias);
  }
  return names;
}

// A DIVIDEBY B as the quotient values for which no divisor row lacks a
// dividend row with them: each value is looked up once per divisor row,
// which the engines that read the values off a key do fastest. An empty
// divisor lacks nothing, so it keeps every value; a NULL meets nothing by
// =, so a value with one is kept only then, as by the count of matches.
std::optional<built> tree_writer::division_by_not_exists(std::size_t dividend, std::size_t divisor,
                                          const std::vector<std::string>& dividend_fields,
                                          const std::vector<std::string>& divisor_fields,
                                          const std::vector<std::string>& quotient,
                                          const std::vector<std::string>& common) {
  from_source values, lacked;
  values.derived = division_columns(dividend, dividend_fields, quotient, true);
  lacked.derived = division_columns(divisor, divisor_fields, common, false);
  division_operand rows = division_rows(dividend, dividend_fields);
  // Named once the operands are written, after the divisions inside them.
  std::string number = ++divisions_ > 1 ? std::to_string(divisions_) : "";
  std::string by_value = values.alias = values.exposed = cat("q", number, d_.alias_mark);
  std::string by_row = lacked.alias = lacked.exposed = cat("v", number, d_.alias_mark);
  std::vector<std::string> value_names = lookup_names(*values.derived), row_names = lookup_names(*lacked.derived);
  // A field listed twice among the operands' (F1, F1) names no column of
  // its own to look up: such a division is counted instead.
  if (value_names.size() != quotient.size() || row_names.size() != common.size()) return std::nullopt;
  query_ptr q = select_all_from(std::move(values), false);
  for (std::size_t k = 0; k < quotient.size(); ++k) {
    std::string field(last_part(quotient[k])), as = name(field);
    q->columns.push_back({.qualifier = by_value, .field = value_names[k], .name = field,
                          .alias = as == value_names[k] ? std::string() : as});
  }
  query_ptr missing = select_all_from(std::move(lacked), false);

  auto at = [](const std::vector<std::string>& names, std::string_view field) {
    return static_cast<std::size_t>(
        std::find_if(names.begin(), names.end(), [&](const std::string& n) { return last_part(n) == field; }) -
        names.begin());
  };
  for (const select_column& f : rows.fields) {
    std::size_t c = at(common, f.name), v = at(quotient, f.name);
    if (c == common.size() && v == quotient.size()) return std::nullopt;
    std::string other = c < common.size() ? cat(by_row, ".", row_names[c]) : cat(by_value, ".", value_names[v]);
    rows.q->where.push_back({cat(expression(f), " = ", other), nullptr, {}});
  }
  missing->where.push_back({"NOT EXISTS ", std::move(rows.q), {}});
  q->where.push_back({"NOT EXISTS ", std::move(missing), {}});
  return built{std::move(q), false};
}

}  // namespace relsql::tree_sql
