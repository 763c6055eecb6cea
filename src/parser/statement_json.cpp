#include "parser/statement_json.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "output/json.h"
#include "scanner/scanner.h"
#include "report/diagnostics.h"
#include "sqlgen/sql_text.h"
#include "text/positions.h"

namespace relsql {

namespace {

void append_place(std::string& j, const source_position& start, const source_position& end) {
  append(j, "\"line\": ", std::to_string(start.line), ", \"column\": ", std::to_string(start.column));
  append(j, ", \"end_line\": ", std::to_string(end.line), ", \"end_column\": ", std::to_string(end.column));
}

// The places and texts of a statement's nodes, from the statement's own
// text. The nodes' starts and ends are placed in one pass over the text,
// counting its lines and characters: a node per place asked for would read
// the text again for each, which a deeply nested statement makes quadratic.
class node_places {
 public:
  explicit node_places(const statement_value& s) : s_(s) {
    for (const tree_node& n : s.tree.nodes) offsets_.insert(offsets_.end(), {n.at.start, n.at.end});
    std::sort(offsets_.begin(), offsets_.end());
    offsets_.erase(std::unique(offsets_.begin(), offsets_.end()), offsets_.end());
    source_position p = s.at;
    std::size_t k = 0;
    for (std::uint64_t offset : offsets_) {
      std::size_t stop = std::max(k, std::min<std::size_t>(offset - s.offset, s.ra.size()));
      p = position_after(p, std::string_view(s.ra).substr(k, stop - k));
      k = stop;
      places_.push_back(p);
    }
  }

  std::string_view text(input_span span) const {
    std::size_t from = std::min<std::size_t>(span.start - s_.offset, s_.ra.size());
    return std::string_view(s_.ra).substr(from, std::min<std::size_t>(span.end - span.start, s_.ra.size() - from));
  }
  void append_place(std::string& j, input_span span) const { relsql::append_place(j, at(span.start), at(span.end)); }

 private:
  const source_position& at(std::uint64_t offset) const {
    return places_[static_cast<std::size_t>(std::lower_bound(offsets_.begin(), offsets_.end(), offset) - offsets_.begin())];
  }

  const statement_value& s_;
  std::vector<std::uint64_t> offsets_;
  std::vector<source_position> places_;  // of each offset
};

void append_json_strings(std::string& j, const std::vector<std::string>& list) {
  j += '[';
  for (std::size_t k = 0; k < list.size(); ++k) {
    if (k) j += ", ";
    append_json_string(j, list[k]);
  }
  j += ']';
}

// The items of a projection's list "(A, B X):", as written.
std::vector<std::string> list_items(std::string_view list) {
  list.remove_prefix(std::min<std::size_t>(1, list.size()));
  list = list.substr(0, list.rfind(')'));
  std::vector<std::string> items;
  for (std::size_t start = 0; start <= list.size();) {
    std::size_t comma = std::min(list.find(',', start), list.size());
    std::string_view item = list.substr(start, comma - start);
    std::size_t first = item.find_first_not_of(" \t\r\n"), last = item.find_last_not_of(" \t\r\n");
    items.emplace_back(first == std::string_view::npos ? std::string_view() : item.substr(first, last - first + 1));
    start = comma + 1;
  }
  return items;
}

// The fields of each node's result by the names its SQL gives them: a
// projection's alias where it has one, and what its operands' names become
// (a set operation's are its left operand's, a division's the dividend's
// that the divisor lacks). Where relsql knows a different number of fields
// than the names make, the names it knows stand. Worked out for node k and
// all below it, each once.
void name_fields(const statement_tree& tree, std::size_t k, const node_places& places,
                 std::vector<std::vector<std::string>>& fields) {
  const tree_node& n = tree.nodes[k];
  for (std::size_t child : n.children) name_fields(tree, child, places, fields);
  auto of = [&](std::size_t c) -> const std::vector<std::string>& { return fields[n.children[c]]; };
  std::vector<std::string> names;
  switch (n.op) {
    case tree_node::projection:
      for (const std::string& item : list_items(places.text(n.detail))) {
        std::string_view name = std::string_view(item).substr(item.find_last_of(" \t\r\n") + 1);
        names.emplace_back(name.substr(name.rfind('.') + 1));
      }
      break;
    case tree_node::restriction:
    case tree_node::union_of:
    case tree_node::intersect_of:
    case tree_node::minus_of:
      if (!n.children.empty()) names = of(0);
      break;
    case tree_node::join:
    case tree_node::product:
      for (std::size_t c = 0; c < n.children.size(); ++c) names.insert(names.end(), of(c).begin(), of(c).end());
      break;
    case tree_node::division:
      if (n.children.size() == 2)
        for (const std::string& f : of(0))
          if (std::find(of(1).begin(), of(1).end(), f) == of(1).end()) names.push_back(f);
      break;
    case tree_node::relation: break;
    default: break;  // the textbook notation's operators name no fields yet
  }
  fields[k] = names.size() == n.fields.size() ? std::move(names) : n.fields;
}

// A condition's text from its terms, from term k on (k moves past them),
// for a node whose text another statement holds (a name an assignment
// defined): the textbook notation's symbols, brackets where an operand
// binds more loosely than its operator.
std::string condition_text(const std::vector<tree_condition>& terms, std::size_t& k) {
  const tree_condition& c = terms[k++];
  auto value = [](const tree_value& v) {
    if (v.what != tree_value::quoted) return v.text;
    std::string quoted = "'";
    for (char ch : v.text) quoted.append(ch == '\'' ? 2 : 1, ch);
    return quoted + "'";
  };
  static constexpr std::string_view comparators[] = {"=", "≠", "<", "≤", ">", "≥"};
  if (c.what == tree_condition::comparison)
    return value(c.left) + " " + std::string(comparators[c.op]) + " " + value(c.right);
  // A negation's operand is bracketed unless it is a comparison, an
  // operand of ∧ when it is a disjunction.
  auto operand = [&](bool of_negation) {
    tree_condition::kind what = terms[k].what;
    bool bracketed = of_negation ? what != tree_condition::comparison : what == tree_condition::any;
    std::string text = condition_text(terms, k);
    return bracketed ? "(" + text + ")" : text;
  };
  if (c.what == tree_condition::negation) return "¬" + operand(true);
  std::string text;
  for (std::size_t p = 0; p < c.parts; ++p)
    text += (p == 0 ? "" : c.what == tree_condition::all ? " ∧ " : " ∨ ") + operand(false);
  return text;
}

// What a node's condition says, as written: without the keyword language's
// WHERE before it; from its terms where its text is another statement's.
std::string condition_of(const tree_node& n, const node_places& places) {
  if (n.detail.end <= n.detail.start) {
    std::size_t k = 0;
    return n.condition.empty() ? std::string() : condition_text(n.condition, k);
  }
  std::string_view text = places.text(n.detail);
  std::string_view first = text.substr(0, std::min(text.find_first_of(" \t\r\n"), text.size()));
  if (keyword_or_identifier(first) == grammar::WHERE) text.remove_prefix(first.size());
  text.remove_prefix(std::min(text.find_first_not_of(" \t\r\n"), text.size()));
  return std::string(text.substr(0, text.find_last_not_of(" \t\r\n") + 1));
}

// The items of a node's list as written, or, where their text is another
// statement's, as the textbook notation writes them.
std::vector<std::string> items_of(const tree_node& n, const node_places& places) {
  if (n.op == tree_node::projection && n.items.empty())
    return list_items(places.text(n.detail));  // the keyword language's list "(A, B X):"
  std::vector<std::string> items;
  for (const tree_item& i : n.items) {
    if (i.at.end > i.at.start) {
      items.emplace_back(places.text(i.at));
      continue;
    }
    std::string item = i.function.empty() ? i.name : i.function + "(" + i.name + ")";
    items.push_back(i.alias.empty() ? item : item + " → " + i.alias);
  }
  return items;
}

bool has_condition(const tree_node& n) {
  switch (n.op) {
    case tree_node::restriction:
    case tree_node::join: return true;
    case tree_node::left_join:
    case tree_node::right_join:
    case tree_node::full_join: return !n.condition.empty();
    default: return false;
  }
}

void append_node(std::string& j, const statement_tree& tree, std::size_t k, const node_places& places,
                 const std::vector<std::vector<std::string>>& fields) {
  const tree_node& n = tree.nodes[k];
  j += "{\"op\": ";
  append_json_string(j, kind_name(n.op));
  j += ", ";
  places.append_place(j, n.at);
  if (n.op == tree_node::relation) {
    j += ", \"name\": ";
    append_json_string(j, n.relation_name.empty() ? std::string(places.text(n.name)) : n.relation_name);
  } else if ((n.op == tree_node::rename || n.op == tree_node::assignment) && !n.relation_name.empty()) {
    j += ", \"name\": ";
    append_json_string(j, n.relation_name);
  }
  if (!n.alias_name.empty() || n.alias.end != 0) {
    j += ", \"alias\": ";
    append_json_string(j, n.alias_name.empty() ? std::string(places.text(n.alias)) : n.alias_name);
  }
  if (has_condition(n)) {
    j += ", \"condition\": ";
    append_json_string(j, condition_of(n, places));
  }
  if (n.op == tree_node::projection || n.op == tree_node::grouping || n.op == tree_node::rename) {
    j += ", \"items\": ";
    append_json_strings(j, items_of(n, places));
  }
  if (n.op == tree_node::grouping) append(j, ", \"keys\": ", std::to_string(n.keys));
  j += ", \"fields\": ";
  append_json_strings(j, fields[k]);
  j += ", \"children\": [";
  for (std::size_t c = 0; c < n.children.size(); ++c) {
    if (c) j += ", ";
    append_node(j, tree, n.children[c], places, fields);
  }
  j += "]}";
}

}  // namespace

void append_fields_and_tree(std::string& j, const statement_value& s) {
  if (s.tree.root < 0) {
    j += ", \"fields\": [], \"tree\": null";
    return;
  }
  auto root = static_cast<std::size_t>(s.tree.root);
  node_places places(s);
  std::vector<std::vector<std::string>> fields(s.tree.nodes.size());
  name_fields(s.tree, root, places, fields);
  j += ", \"fields\": ";
  append_json_strings(j, fields[root]);
  j += ", \"tree\": ";
  append_node(j, s.tree, root, places, fields);
}

// A statement's object, on one line.
std::string statement_json(const statement_value& s) {
  std::string j = "{\"file\": ";
  append_json_string(j, s.at.file);
  j += ", ";
  append_place(j, s.at, s.end);
  j += ", \"ra\": ";
  append_json_string(j, s.ra);
  j += ", \"sql\": ";
  if (s.sql.empty())
    j += "null";
  else
    append_json_string(j, s.sql);
  append_fields_and_tree(j, s);
  j += ", \"diagnostics\": [";
  bool first = true;
  auto entry = [&](report::severity level, const source_position& at, std::string_view message,
                   const std::vector<std::string>& hints) {
    j += first ? "{\"severity\": " : ", {\"severity\": ";
    first = false;
    append_json_string(j, severity_name(level));
    append(j, ", \"line\": ", std::to_string(at.line), ", \"column\": ", std::to_string(at.column));
    j += ", \"message\": ";
    append_json_string(j, message);
    j += ", \"hints\": ";
    append_json_strings(j, hints);
    j += '}';
  };
  for (const report& r : s.reports) {  // a report, then each of its notes
    entry(r.level, r.at, full_message(r), r.hints);
    for (const report::note& n : r.notes) entry(report::severity::note, n.at, n.message, {});
  }
  j += "]}\n";
  return j;
}

}  // namespace relsql
