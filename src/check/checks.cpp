#include "check/checks.h"

#include <algorithm>
#include <deque>
#include <vector>

#include "report/near.h"
#include "text/lexical.h"
#include "text/positions.h"

namespace relsql {

namespace {

// A word of a condition or a projection's list: a name (which may be a
// number), a quoted value (at its opening quote), or any other token.
struct word {
  enum kind_t { name, quoted, other } kind;
  std::string_view text;
  std::uint64_t offset;
};

// A field of an operand's result: its name, the relation or alias that
// qualifies it (none for a derived table without one), and its type.
// The texts are views of the schema's names and of the statement's text,
// which outlive the check.
struct field {
  std::string_view name, qualifier = {};
  schema::type holds = schema::type::other;
};
// What a node's result has, when the schema tells: unknown once a relation
// is missing below it, so that one mistake is reported once.
// A result that relsql's SQL makes a derived table without a name of the
// statement's loses its fields' qualifiers; those names are kept as names
// below it, which a projection's list over it may still use: relsql writes
// a field so qualified as the derived table's (X.K over X MINUS Y becomes
// zt_.K). A condition over it may not: relsql writes the condition as it
// stands.
struct result {
  bool known = false;
  std::vector<field> fields = {};
  std::vector<std::string_view> names_below = {};

  // Emptied, its buffers kept for the next statement's nodes.
  void reset() {
    known = false;
    fields.clear();
    names_below.clear();
  }
  void swap(result& other) noexcept {
    std::swap(known, other.known);
    fields.swap(other.fields);
    names_below.swap(other.names_below);
  }
};

template <class Names>
std::string listed(const Names& names) {
  std::string list;
  for (std::string_view n : names) list.append(list.empty() ? "" : ", ").append(n);
  return list;
}

// Text of the statement as a report quotes it: every run of blanks, line
// ends and tabs among them, one blank.
std::string on_one_line(std::string_view text) {
  std::string line;
  for (std::size_t k = 0; k < text.size(); ++k) {
    bool blank = lexical::is_blank(static_cast<unsigned char>(text[k]));
    if (!blank)
      line += text[k];
    else if (k == 0 || !lexical::is_blank(static_cast<unsigned char>(text[k - 1])))
      line += ' ';
  }
  return line;
}

// Whether a word is a comparison's operator (=, <>, <, <=, >, >=): its first
// character tells, looked at directly, as every name of a condition asks.
bool is_comparison_operator(std::string_view w) { return !w.empty() && (w[0] == '=' || w[0] == '<' || w[0] == '>'); }

std::string_view type_name(schema::type t) { return t == schema::type::text ? "text" : "a number"; }

}  // namespace

class name_checks::checker {
 public:
  checker(const schema& tables, Diagnostics& d, bool plain_sql) : tables_(tables), diagnostics_(d), plain_sql_(plain_sql) {}

  std::string run(std::span<const tree_node> nodes, const statement_text& statement) {
    nodes_ = nodes;
    statement_ = &statement;
    first_error_.clear();
    labels_.clear();
    if (results_.size() < nodes.size()) results_.resize(nodes.size());
    // Operands are made before the nodes that read them, so one pass in
    // order sees every operand's result before its reader, which is its
    // only one and takes it over.
    for (std::size_t k = 0; k < nodes.size(); ++k) {
      results_[k].reset();
      if (statement.textbook)
        make_textbook_result(nodes[k], results_[k]);
      else
        make_result(nodes[k], results_[k]);
    }
    return first_error_;
  }

 private:
  std::string_view text(input_span span) const {
    std::size_t from = static_cast<std::size_t>(span.start - statement_->offset);
    if (from > statement_->text.size()) return {};
    return statement_->text.substr(from, static_cast<std::size_t>(span.end - span.start));
  }

  // The words of a stretch of the statement, from the tokens in it.
  void read_words(input_span span, std::vector<word>& words) const {
    words.clear();
    std::span<const statement_token> tokens = statement_->tokens;
    auto k = std::lower_bound(tokens.begin(), tokens.end(), span.start,
                              [](const statement_token& t, std::uint64_t at) { return t.at.start < at; });
    bool quoted = false;
    std::uint64_t quote = 0;  // where the open quote stands
    for (; k != tokens.end() && k->at.start < span.end; ++k) {
      if (k->kind == statement_token::quote) {
        quoted = !quoted;
        quote = k->at.start;
      } else if (k->kind == statement_token::name) {
        words.push_back({quoted ? word::quoted : word::name, text(k->at), quoted ? quote : k->at.start});
      } else {
        words.push_back({word::other, text(k->at), k->at.start});
      }
    }
  }

  // The position of an offset, counted in the statement's text.
  source_position at(std::uint64_t offset) const {
    std::size_t before = std::min<std::size_t>(offset - statement_->offset, statement_->text.size());
    return position_after(statement_->start(), statement_->text.substr(0, before));
  }

  void report(report::severity level, std::uint64_t offset, std::string message, std::string hint = {},
              std::size_t width = 1) {
    struct report r{.what = report::kind::schema, .level = level, .at = at(offset), .message = std::move(message)};
    if (statement_->line_at) r.source = statement_->line_at(offset);
    r.width = width;
    if (!hint.empty()) r.hints.push_back(std::move(hint));
    if (level == report::severity::error && first_error_.empty()) first_error_ = r.message;
    diagnostics_.write(std::move(r));
  }
  void error(std::uint64_t offset, std::string message, std::string hint = {}, std::size_t width = 1) {
    report(report::severity::error, offset, std::move(message), std::move(hint), width);
  }
  void warning(std::uint64_t offset, std::string message) { report(report::severity::warning, offset, std::move(message)); }

  // The result of node n, made in r, which is empty.
  void make_result(const tree_node& n, result& r) {
    auto child = [&](std::size_t c) -> result& { return results_[n.children[c]]; };
    auto operand = [&](std::size_t c) -> const tree_node& { return nodes_[n.children[c]]; };
    bool operands_known = std::all_of(n.children.begin(), n.children.end(), [&](std::size_t c) { return results_[c].known; });
    switch (n.op) {
      case tree_node::relation: relation(n, r); break;
      case tree_node::restriction:
        if (!operands_known || n.children.empty()) return;
        r.swap(child(0));
        if (derived_in_condition(n, operand(0))) unname(r);
        check_condition(n.detail, r, &operand(0));
        break;
      case tree_node::projection:
        if (!operands_known || n.children.empty()) return;
        projection(n, child(0), correlated(n, operand(0)), r);
        r.names_below.insert(r.names_below.end(), child(0).names_below.begin(), child(0).names_below.end());
        break;
      case tree_node::join:
      case tree_node::product:
        if (!operands_known) return;
        r.known = true;
        for (std::size_t c = 0; c < n.children.size(); ++c) {
          if (operand(c).op != tree_node::relation && !restricts_one_relation(operand(c)) && !aliased(operand(c)))
            unname(child(c), operand_label(c));
          r.fields.insert(r.fields.end(), child(c).fields.begin(), child(c).fields.end());
          r.names_below.insert(r.names_below.end(), child(c).names_below.begin(), child(c).names_below.end());
        }
        if (n.op == tree_node::join) check_condition(n.detail, r);
        if (n.op == tree_node::product && after_bracket(n) && !plain_sql_) check_unique_fields(n, r);
        break;
      case tree_node::union_of:
      case tree_node::intersect_of:
      case tree_node::minus_of:
        if (!operands_known || n.children.size() != 2) return;
        set_operation(n, child(0), child(1), r);
        break;
      case tree_node::division:
        if (!operands_known || n.children.size() != 2) return;
        division(n, child(0), child(1), r);
        break;
      default: return;  // the textbook notation's operators are not checked yet
    }
    if (n.op != tree_node::relation && aliased(n)) {  // an alias names the result
      hide_qualifiers(r);
      for (field& f : r.fields) f.qualifier = text(n.alias);
    }
  }

  // The qualifiers of a result's fields become names below it, as a set
  // operation or an alias gives them no qualifier or another.
  static void hide_qualifiers(result& r) {
    for (const field& f : r.fields)
      if (!f.qualifier.empty() &&
          std::find(r.names_below.begin(), r.names_below.end(), f.qualifier) == r.names_below.end())
        r.names_below.push_back(f.qualifier);
  }
  // The result as a derived table that the statement names by label, which
  // no one can write: "operand 2" of a join or a product, or nothing.
  static void unname(result& r, std::string_view label = {}) {
    hide_qualifiers(r);
    for (field& f : r.fields) f.qualifier = label;
  }
  static bool is_label(std::string_view qualifier) { return qualifier.starts_with("operand "); }
  std::string_view operand_label(std::size_t c) {
    return labels_.emplace_back("operand " + std::to_string(c + 1));
  }

  bool aliased(const tree_node& n) const { return n.alias.end > n.alias.start; }
  // A restriction of one relation, or of a restriction of one: relsql's SQL
  // names it by the relation (or its alias) where it becomes a derived
  // table.
  bool restricts_one_relation(const tree_node& n) const {
    if (n.op != tree_node::restriction || n.children.empty() || aliased(n)) return false;
    const tree_node& operand = nodes_[n.children[0]];
    return operand.op == tree_node::relation || restricts_one_relation(operand);
  }
  // Whether an operand stands in brackets of its own, which start between
  // its parent's start and its own: beyond the one after REST.
  bool bracketed(const tree_node& parent, const tree_node& operand) const {
    std::string_view before = text({parent.at.start, operand.at.start});
    std::size_t brackets = static_cast<std::size_t>(std::count(before.begin(), before.end(), '(') +
                                                    std::count(before.begin(), before.end(), '['));
    bool rest = before.size() >= 4 && same_name_but_case(before.substr(0, 4), "REST");
    return brackets > (rest ? 1u : 0u);
  }
  // Whether a node's text follows a bracket, blanks between: then its SQL
  // is a query in brackets, mostly a derived table.
  bool after_bracket(const tree_node& n) const {
    std::string_view before = statement_->text.substr(0, std::min<std::size_t>(n.at.start - statement_->offset,
                                                                            statement_->text.size()));
    std::size_t last = before.find_last_not_of(" \t\r\n");
    return last != std::string_view::npos && (before[last] == '(' || before[last] == '[');
  }

  // A product's fields of one name, in a derived table, are columns of one
  // name, which H2 and MariaDB refuse. The plain dialects' SQL renames the
  // later where it knows the columns, and says so.
  void check_unique_fields(const tree_node& n, const result& r) {
    for (std::size_t k = 0; k < r.fields.size(); ++k)
      for (std::size_t j = 0; j < k; ++j)
        if (same_name_but_case(r.fields[j].name, r.fields[k].name)) {
          std::string name(r.fields[k].name);
          warning(n.at.start, "the product has two fields " + name +
                                  ", which H2 and MariaDB refuse in a query in brackets; rename one in a projection (" +
                                  name + " NEW_NAME)");
          return;
        }
  }

  // Whether a restriction's operand is a derived table of its SQL: it is,
  // unless it is a relation, a restriction of one, or a join or restriction
  // whose query takes the condition.
  bool derived_in_condition(const tree_node& n, const tree_node& operand) const {
    if (operand.op == tree_node::relation || restricts_one_relation(operand) || aliased(operand)) return false;
    bool merges = operand.op == tree_node::join || operand.op == tree_node::restriction;
    return !merges || bracketed(n, operand);
  }
  // Whether a projection's SQL correlates its list with its operand as a
  // derived table (zt.F), whatever qualifies a field: it does for an operand
  // in brackets but a join or a REST ( ... ) WHERE, whose query the list
  // takes over as it stands. Over those the plain dialects leave out a
  // qualifier that names none of the query's FROM items: there too a field
  // so qualified is the operand's.
  bool correlated(const tree_node& projection, const tree_node& operand) const {
    std::string_view before = text({projection.detail.end, operand.at.start});
    if (before.find_first_of("([") == std::string_view::npos) return false;
    if (plain_sql_) return true;
    if (operand.op == tree_node::join) return false;
    std::string_view own = text(operand.at);
    return operand.op != tree_node::restriction || own.size() < 4 || !same_name_but_case(own.substr(0, 4), "REST");
  }

  void relation(const tree_node& n, result& r) {
    std::string_view name = n.relation_name.empty() ? text(n.name) : std::string_view(n.relation_name);
    const schema::table* table = tables_.find(name);
    if (!table && n.name.end <= n.name.start) return;  // a copy of an assignment's, reported there
    if (!table) {
      std::vector<std::string> names;  // the schema's, for the hint
      for (const schema::table& t : tables_.tables) names.push_back(t.name);
      std::string_view near = nearest_name(name, names);
      error(n.name.start, "no relation " + std::string(name),
            near.empty() ? "relations: " + listed(names) : "did you mean " + std::string(near) + "? (" + listed(names) + ")",
            name.size());
      return;
    }
    r.known = true;
    std::string_view qualifier = n.alias.end > n.alias.start ? text(n.alias) : name;
    for (const schema::column& c : table->columns) r.fields.push_back({c.name, qualifier, c.holds});
  }

  // Who has the fields a name is looked up in, when the operand's names do
  // not say it, and what to write instead.
  struct owner {
    std::string name, advice;
  };

  // A restriction of a projection can only name the projection's fields:
  // one of its source is most likely meant to be restricted first. Made
  // only for a report.
  owner restricted_projection(const tree_node& operand) const {
    if (operand.op != tree_node::projection || operand.children.empty()) return {};
    std::string list = on_one_line(text(operand.detail));
    std::string source = on_one_line(text(nodes_[operand.children[0]].at));
    return {"the projection " + list.substr(0, list.rfind(')') + 1),
            "to restrict before projecting write " + list + " REST(" + source + ") WHERE ..."};
  }

  // The field a name in a condition or a list stands for in r, or nullptr
  // after reporting why none or several do. The lists the reports show are
  // made only for them.
  // restricted: the operand of the restriction whose condition holds the
  // name, if it does.
  const field* resolve(const word& w, const result& r, const tree_node* restricted = nullptr,
                       bool names_below = false) {
    std::string_view name = w.text, qualifier;
    if (std::size_t dot = name.rfind('.'); dot != std::string_view::npos && dot > 0) {
      qualifier = name.substr(0, dot);
      name = name.substr(dot + 1);
    }
    auto qualifies = [&qualifier](std::string_view q) { return same_name_but_case(q, qualifier); };
    auto in_scope = [&] {
      return std::any_of(r.fields.begin(), r.fields.end(), [&](const field& f) { return qualifies(f.qualifier); });
    };
    bool below = !qualifier.empty() && std::any_of(r.names_below.begin(), r.names_below.end(), qualifies);
    if (!qualifier.empty() && !in_scope() && names_below) {  // a derived table's field, which relsql qualifies
      if (!below) qualifier_of_nothing(w, qualifier, name);
      qualifier = {};
    }
    if (!qualifier.empty() && !in_scope()) {
      std::vector<std::string_view> names = qualifiers(r);
      std::string in_scope_list = names.empty() ? "" : "in scope: " + listed(names);
      std::string hint = below   ? std::string(qualifier) + " is inside brackets: give them an alias and qualify by it" +
                                     (names.empty() ? "" : "; " + in_scope_list)
                         : names.empty() ? "the operand has no name to qualify a field by"
                                         : in_scope_list;
      error(w.offset, std::string(qualifier) + " is no relation or alias here", std::move(hint), w.text.size());
      return nullptr;
    }
    const field* match = nullptr;
    for (const field& f : r.fields) {
      if ((!qualifier.empty() && !qualifies(f.qualifier)) || !same_name_but_case(f.name, name)) continue;
      if (!match) {
        match = &f;
      } else if (f.qualifier != match->qualifier) {
        std::string field_name(name), a(match->qualifier), b(f.qualifier);
        bool named = !is_label(a) && !is_label(b);
        error(w.offset, field_name + " is a field of both " + a + " and " + b,
              named ? "write " + a + "." + field_name + " or " + b + "." + field_name
                    : "give the bracketed operands aliases and qualify " + field_name + " by one",
              w.text.size());
        return nullptr;
      }
    }
    if (!match) unknown_field(w, name, qualifier, r, restricted);
    return match;
  }

  // Out of line, as is unknown_field: resolve, which compares names in
  // a loop, stays small enough for the comparisons to be inlined.
  [[gnu::noinline]] void qualifier_of_nothing(const word& w, std::string_view qualifier, std::string_view name) {
    warning(w.offset, std::string(qualifier) + " is no relation or alias here: relsql reads " + std::string(w.text) +
                          " as the field " + std::string(name) + " of the operand in brackets");
  }

  void unknown_field(const word& w, std::string_view name, std::string_view qualifier, const result& r,
                     const tree_node* restricted) {
    owner about = restricted ? restricted_projection(*restricted) : owner{};
    std::vector<std::string_view> names = qualifiers(r);
    std::vector<std::string> meant;  // the fields it could have meant
    for (const field& f : r.fields)
      if ((qualifier.empty() || same_name_but_case(f.qualifier, qualifier)) &&
          std::find(meant.begin(), meant.end(), f.name) == meant.end())
        meant.emplace_back(f.name);
    bool none_of = names.size() > 1 && qualifier.empty() && about.name.empty();
    std::string owner = !qualifier.empty()     ? std::string(qualifier)
                        : !about.name.empty()  ? about.name
                        : names.size() == 1    ? std::string(names[0])
                        : names.empty()        ? "the operand"
                                               : "none of " + listed(names);
    std::string_view near = nearest_name(name, meant);
    std::string hint = near.empty() ? "fields: " + listed(meant) : "did you mean " + std::string(near) + "? (" + listed(meant) + ")";
    if (!about.advice.empty()) hint += "; " + about.advice;
    if (compared_with_ && qualifier.empty() && near.empty())  // CITY = Paris for CITY = 'Paris'
      hint = "a value is written in quotes: '" + std::string(name) + "'; " + hint;
    error(w.offset, owner + (none_of ? " has a field " : " has no field ") + std::string(name), std::move(hint),
          w.text.size());
  }

  // The qualifiers of a result's fields, each once.
  static std::vector<std::string_view> qualifiers(const result& r) {
    std::vector<std::string_view> names;
    for (const field& f : r.fields)
      if (!f.qualifier.empty() && !is_label(f.qualifier) &&
          std::find(names.begin(), names.end(), f.qualifier) == names.end())
        names.push_back(f.qualifier);
    return names;
  }

  // A condition: comparisons of a field with a field, a number or a quoted
  // value, joined by AND; restricted as resolve takes it.
  void check_condition(input_span span, const result& r, const tree_node* restricted = nullptr) {
    std::vector<word>& words = words_;
    std::vector<const field*>& fields = fields_;  // of the names among the words
    read_words(span, words);
    fields.assign(words.size(), nullptr);
    for (std::size_t k = 0; k < words.size(); ++k) {
      const word& w = words[k];
      if (w.kind != word::name) continue;
      if (lexical::is_number(w.text)) {
        number_named_as_field(w, r);
      } else {
        compared_with_ = k > 0 && is_comparison_operator(words[k - 1].text);
        fields[k] = resolve(w, r, restricted);
        compared_with_ = false;
      }
    }
    for (std::size_t k = 0; k + 1 < words.size(); ++k) {
      if (words[k].kind == word::other || words[k + 1].kind != word::other) continue;  // a side an operator follows
      std::size_t o = k + 1;
      while (o < words.size() && words[o].kind == word::other) ++o;  // "<", ">", "="
      if (o == words.size()) continue;
      if (fields[k] && fields[o])
        compare_fields(*fields[k], *fields[o], words[o]);
      else if (fields[k])
        compare_types(*fields[k], words[o]);
      else if (fields[o] && words[k].kind == word::name && lexical::is_number(words[k].text))  // on the left
        compare_types(*fields[o], words[k]);
      k = o;
    }
  }

  // A number in a condition is a value, on either side: a field named by
  // the same digits cannot be compared.
  void number_named_as_field(const word& w, const result& r) {
    if (std::none_of(r.fields.begin(), r.fields.end(), [&](const field& f) { return f.name == w.text; })) return;
    std::string number(w.text);
    warning(w.offset, number + " is read as the number " + number + ", not as the field " + number +
                          ": a field named by digits cannot be compared");
  }

  void compare_fields(const field& left, const field& right, const word& at) {
    if (left.holds == right.holds || left.holds == schema::type::other || right.holds == schema::type::other) return;
    const field& text_field = left.holds == schema::type::text ? left : right;
    const field& number_field = left.holds == schema::type::text ? right : left;
    warning(at.offset, std::string(text_field.name) + " is text and " + std::string(number_field.name) +
                           " a number: PostgreSQL and DuckDB refuse the comparison, H2 fails on any " +
                           std::string(text_field.name) + " that is no number");
  }

  void compare_types(const field& f, const word& operand) {
    if (f.holds == schema::type::other || (operand.kind != word::quoted && f.holds != schema::type::text)) return;
    bool number = lexical::is_number(operand.text);
    if (f.holds == schema::type::text && (operand.kind != word::name || !number)) return;  // text with text
    std::string value(operand.text), field_name(f.name);
    if (f.holds == schema::type::text)
      warning(operand.offset, field_name + " is text and " + value +
                                  " a number: PostgreSQL refuses the comparison, DuckDB fails on any " + field_name +
                                  " that is no number, SQLite compares them as text and MariaDB as numbers; write '" +
                                  value + "'");
    else if (number)
      warning(operand.offset, field_name + " is a number and '" + value + "' text, which the engines read as the number; write " + value);
    else
      warning(operand.offset, field_name + " is a number and '" + value +
                                  "' no number: PostgreSQL and DuckDB refuse the comparison, SQLite finds every number "
                                  "less than any text and MariaDB reads '" + value + "' as 0");
  }

  // "(A, B X):": each field, then its alias if it has one.
  void projection(const tree_node& n, const result& source, bool names_below, result& r) {
    r.known = true;
    std::vector<word>& words = words_;
    read_words(n.detail, words);
    for (std::size_t k = 0; k < words.size(); ++k) {
      if (words[k].kind != word::name) continue;
      const field* f = resolve(words[k], source, nullptr, names_below);
      bool aliased = k + 1 < words.size() && words[k + 1].kind == word::name;
      if (!f) {
        r.known = false;  // the fields after it are not known
      } else {
        field made = *f;
        if (aliased) made = {words[k + 1].text, f->qualifier, f->holds};  // unname hides the qualifier
        r.fields.push_back(std::move(made));
      }
      k += aliased;
    }
    unname(r);  // a projection's SQL is a query of its own
  }

  void set_operation(const tree_node& n, result& left, result& right, result& out) {
    std::string op = n.op == tree_node::union_of ? "UNION" : n.op == tree_node::intersect_of ? "INTERSECT" : "MINUS";
    std::size_t a = left.fields.size(), b = right.fields.size();
    std::uint64_t where = nodes_[n.children[1]].at.start;
    if (a != b) {
      error(where, "the operands of " + op + " have " + std::to_string(a) + " and " + std::to_string(b) +
                       " fields; a set operator needs as many on both sides");
      return;
    }
    for (std::size_t k = 0; k < a; ++k) {
      const field &l = left.fields[k], &r = right.fields[k];
      if (l.holds != r.holds && l.holds != schema::type::other && r.holds != schema::type::other)
        warning(where, "the operands of " + op + " differ in field " + std::to_string(k + 1) + ": " + std::string(l.name) +
                           " is " + std::string(type_name(l.holds)) + ", " + std::string(r.name) + " " +
                           std::string(type_name(r.holds)));
    }
    unname(left);
    hide_qualifiers(right);
    out.swap(left);
    out.names_below.insert(out.names_below.end(), right.names_below.begin(), right.names_below.end());
  }

  // relsql divides by the fields its operands' lists name, as written
  // before any alias, whatever the tables have (the operands' nodes hold
  // the lists): the check follows them. Where the lists make no division,
  // it reports why, in place of the translation, knowing the tables. The
  // plain dialects write a division of no common field (the dividend's
  // rows), which the default script leaves incomplete.
  void division(const tree_node& n, result& dividend, const result& divisor, result& r) {
    const tree_node &left = nodes_[n.children[0]], &right = nodes_[n.children[1]];
    const std::vector<std::string> &named = left.fields, &by = right.fields;
    auto has = [](const std::vector<std::string>& names, std::string_view name) {
      return std::find(names.begin(), names.end(), name) != names.end();
    };
    if (named.empty() || by.empty()) {
      unlisted_division(n, dividend, divisor);
      return;
    }
    std::size_t common = static_cast<std::size_t>(
        std::count_if(named.begin(), named.end(), [&](const std::string& f) { return has(by, f); }));
    std::string lists = "it divides (" + listed(named) + ") by (" + listed(by) + ")";
    if (named.size() <= by.size()) {
      error(n.at.start, "the dividend of DIVIDEBY has " + std::to_string(named.size()) +
                            (named.size() == 1 ? " field" : " fields") + ", not more than the " +
                            std::to_string(by.size()) + " of its divisor, so the division means nothing",
            lists);
      return;
    }
    if (common == 0 && plain_sql_) {  // every dividend row meets every divisor row
      warning(right.at.start, "no field of the dividend is in the divisor, so the quotient is the dividend's rows; " + lists);
    } else if (common == 0 || common == named.size()) {
      error(right.at.start, (common == 0 ? "no field of the dividend is in the divisor"
                                         : "every field of the dividend is in the divisor"),
            lists);
      return;
    }
    if (renamed(dividend, named) || renamed(divisor, by))
      warning(n.at.start, "DIVIDEBY compares its operands' fields by their names before the aliases: it divides (" +
                              listed(named) + ") by (" + listed(by) + ")");
    for (const std::string& f : by)
      if (common != 0 && !has(named, f)) {
        warning(right.at.start, "the divisor's field " + f + " is no field of the dividend (" + listed(named) +
                                    "): the division pairs the divisor's rows with the dividend's by the other fields "
                                    "and counts them with " + f);
        break;
      }
    r.known = true;
    r.names_below.swap(dividend.names_below);
    for (std::size_t k = 0; k < named.size(); ++k)
      if (!has(by, named[k])) r.fields.push_back({named[k], {}, type_of(dividend, named, k)});
  }

  // Whether an operand's result names its fields other than its list does.
  static bool renamed(const result& operand, const std::vector<std::string>& list) {
    if (operand.fields.size() != list.size()) return false;
    for (std::size_t k = 0; k < list.size(); ++k)
      if (!same_name_but_case(operand.fields[k].name, list[k])) return true;
    return false;
  }
  // The type of field k of an operand's list, where its result tells.
  static schema::type type_of(const result& operand, const std::vector<std::string>& list, std::size_t k) {
    if (operand.fields.size() == list.size()) return operand.fields[k].holds;
    for (const field& f : operand.fields)
      if (same_name_but_case(f.name, list[k])) return f.holds;
    return schema::type::other;
  }

  // A division whose dividend or divisor names no fields in a list: the
  // tables know them, but relsql divides by lists.
  void unlisted_division(const tree_node& n, const result& dividend, const result& divisor) {
    const tree_node &left = nodes_[n.children[0]], &right = nodes_[n.children[1]];
    auto as_projection = [&](const tree_node& operand, const result& r, const result* other) {
      std::string source = on_one_line(text(operand.at));
      if (!operand.fields.empty()) return source;
      std::vector<std::string_view> names;
      for (const field& f : r.fields)
        if (!other || std::any_of(other->fields.begin(), other->fields.end(),
                                  [&](const field& o) { return same_name_but_case(o.name, f.name); }))
          names.push_back(f.name);
      return "(" + listed(names) + "): " + source;
    };
    std::string_view which = left.fields.empty() && right.fields.empty() ? "neither operand of DIVIDEBY lists its"
                             : left.fields.empty()                      ? "the dividend of DIVIDEBY lists no"
                                                                        : "the divisor of DIVIDEBY lists no";
    error(n.at.start, std::string(which) + " fields: relsql divides by the fields a projection names, not by a relation's columns",
          "write " + as_projection(left, dividend, nullptr) + " DIVIDEBY " + as_projection(right, divisor, &dividend));
  }

  // The textbook notation's nodes, which hold their conditions and lists
  // as values. A relation's fields keep its name as their qualifier
  // through every operator but a rename of the relation, which gives them
  // its new name. A node copied from an assignment's expression holds
  // values without a place in this statement: its result is made, and
  // what it names was checked where it was assigned.
  void make_textbook_result(const tree_node& n, result& r) {
    auto child = [&](std::size_t c) -> result& { return results_[n.children[c]]; };
    bool operands_known = std::all_of(n.children.begin(), n.children.end(), [&](std::size_t c) { return results_[c].known; });
    if (n.op != tree_node::relation && (!operands_known || n.children.empty())) return;
    switch (n.op) {
      case tree_node::relation: relation(n, r); break;
      case tree_node::restriction:
      case tree_node::assignment:
        r.swap(child(0));
        check_terms(n.condition, r);
        break;
      case tree_node::projection: textbook_projection(n, child(0), r); break;
      case tree_node::rename: textbook_rename(n, child(0), r); break;
      case tree_node::grouping: grouping(n, child(0), r); break;
      case tree_node::natural_join:
      case tree_node::left_join:
      case tree_node::right_join:
      case tree_node::full_join:
      case tree_node::join:
      case tree_node::product:
        if (n.children.size() != 2) return;
        if (n.op == tree_node::join || n.op == tree_node::product || !n.condition.empty()) {
          r.swap(child(0));
          r.fields.insert(r.fields.end(), child(1).fields.begin(), child(1).fields.end());
          r.known = true;
          check_terms(n.condition, r);
        } else {
          natural_fields(n, child(0), child(1), r);
        }
        break;
      case tree_node::left_semijoin:
      case tree_node::antijoin:
      case tree_node::right_semijoin: {
        if (n.children.size() != 2) return;
        result both;
        natural_fields(n, child(0), child(1), both);
        r.swap(child(n.op == tree_node::right_semijoin ? 1 : 0));
        break;
      }
      case tree_node::union_of:
      case tree_node::intersect_of:
      case tree_node::minus_of:
        if (n.children.size() != 2) return;
        set_operation(n, child(0), child(1), r);
        break;
      case tree_node::division:
        if (n.children.size() != 2) return;
        textbook_division(n, child(0), child(1), r);
        break;
      default: return;
    }
    if (!n.alias_name.empty()) {  // an assigned name stands for the result
      hide_qualifiers(r);
      for (field& f : r.fields) f.qualifier = n.alias_name;
    }
  }

  // A value's name as a word of the statement, at its place.
  static word word_of(const tree_value& v) { return {word::name, v.text, v.at.start}; }
  static bool placed(const tree_value& v) { return v.at.end > v.at.start; }

  // Each comparison's fields resolved in r, and their types compared.
  void check_terms(const std::vector<tree_condition>& terms, const result& r) {
    for (const tree_condition& c : terms) {
      if (c.what != tree_condition::comparison || !placed(c.left)) continue;
      const field* sides[2] = {nullptr, nullptr};
      const tree_value* values[2] = {&c.left, &c.right};
      for (int k = 0; k < 2; ++k)
        if (values[k]->what == tree_value::field) {
          compared_with_ = k == 1;
          sides[k] = resolve(word_of(*values[k]), r);
          compared_with_ = false;
        }
      auto operand = [](const tree_value& v) {
        return word{v.what == tree_value::quoted ? word::quoted : word::name, v.text, v.at.start};
      };
      if (sides[0] && sides[1])
        compare_fields(*sides[0], *sides[1], operand(c.right));
      else if (sides[0])
        compare_types(*sides[0], operand(c.right));
      else if (sides[1])
        compare_types(*sides[1], operand(c.left));
    }
  }

  // A field of an item, resolved in source where the item has a place.
  const field* item_field(const tree_item& i, const result& source) {
    if (i.at.end <= i.at.start) return find_field(i.name, source);
    return resolve({word::name, i.name, i.at.start}, source);
  }
  static const field* find_field(std::string_view name, const result& r) {
    std::string_view last = name.substr(name.rfind('.') + 1);
    for (const field& f : r.fields)
      if (same_name_but_case(f.name, last)) return &f;
    return nullptr;
  }

  void textbook_projection(const tree_node& n, const result& source, result& r) {
    r.known = true;
    for (const tree_item& i : n.items) {
      const field* f = item_field(i, source);
      if (!f) {
        r.known = false;
        return;
      }
      r.fields.push_back({i.alias.empty() ? f->name : std::string_view(i.alias), f->qualifier, f->holds});
    }
  }

  void textbook_rename(const tree_node& n, result& source, result& r) {
    r.swap(source);
    if (!n.relation_name.empty()) {
      hide_qualifiers(r);
      for (field& f : r.fields) f.qualifier = n.relation_name;
    }
    for (const tree_item& i : n.items) {
      const field* f = item_field(i, r);
      if (!f) {
        r.known = false;
        return;
      }
      r.fields[static_cast<std::size_t>(f - r.fields.data())].name = i.alias;
    }
  }

  // The keys, then the aggregates: count's and sum's a number, min's and
  // max's of their field's type.
  void grouping(const tree_node& n, const result& source, result& r) {
    r.known = true;
    for (std::size_t k = 0; k < n.items.size(); ++k) {
      const tree_item& i = n.items[k];
      const field* f = i.name == "*" ? nullptr : item_field(i, source);
      if (i.name != "*" && !f) {
        r.known = false;
        return;
      }
      if (k < n.keys) {
        r.fields.push_back(*f);
        continue;
      }
      if (f && f->holds == schema::type::text && i.function != "count" && i.function != "min" && i.function != "max")
        warning(i.at.start, i.function + "(" + i.name + ") of text: " + std::string(f->name) +
                                " is text, which PostgreSQL and DuckDB refuse to add up");
      bool same_type = i.function == "min" || i.function == "max";
      r.fields.push_back({i.alias.empty() ? std::string_view(i.function) : std::string_view(i.alias), {},
                          same_type && f ? f->holds : schema::type::number});
    }
  }

  // A natural join's fields: the left operand's, then those of the right
  // one that the left one lacks; with none in common, a warning that it
  // is a product.
  void natural_fields(const tree_node& n, const result& left, const result& right, result& r) {
    r.known = true;
    r.fields = left.fields;
    bool common = false;
    for (const field& f : right.fields) {
      bool shared = find_field(f.name, left) != nullptr;
      common |= shared;
      if (!shared) r.fields.push_back(f);
    }
    if (!common)
      warning(nodes_[n.children[1]].at.start, std::string("the ") + std::string(kind_name(n.op)) +
                                                  " has no field in common: it pairs every row with every row, as a product");
  }

  // A division's quotient: the dividend's fields that the divisor lacks;
  // every field of the divisor must be one of the dividend's.
  void textbook_division(const tree_node& n, result& dividend, const result& divisor, result& r) {
    std::uint64_t where = nodes_[n.children[1]].at.start;
    for (const field& f : divisor.fields)
      if (!find_field(f.name, dividend)) {
        error(where, "the divisor's field " + std::string(f.name) + " is no field of the dividend",
              "a division keeps the dividend's fields that the divisor lacks, and divides by the rest");
        return;
      }
    r.known = true;
    for (const field& f : dividend.fields)
      if (!find_field(f.name, divisor)) r.fields.push_back(f);
    if (r.fields.empty()) {
      r.known = false;
      error(where, "every field of the dividend is in the divisor, so the quotient has no fields");
    }
  }

  const schema& tables_;
  Diagnostics& diagnostics_;
  bool plain_sql_;
  // The statement being checked, the message of its first error and the
  // results of its nodes, which keep their buffers for the next one.
  std::span<const tree_node> nodes_;
  const statement_text* statement_ = nullptr;
  std::string first_error_;
  std::vector<result> results_;
  std::vector<word> words_;  // of the condition or list being read
  std::vector<const field*> fields_;
  bool compared_with_ = false;  // the name being resolved stands right of a comparison's operator
  std::deque<std::string> labels_;  // of unnamed operands, which fields point to
};

name_checks::name_checks(const schema& tables, Diagnostics& diagnostics, bool plain_sql)
    : checker_(std::make_unique<checker>(tables, diagnostics, plain_sql)) {}
name_checks::~name_checks() = default;

std::string name_checks::check(std::span<const tree_node> nodes, const statement_text& statement) {
  return checker_->run(nodes, statement);
}

}  // namespace relsql
