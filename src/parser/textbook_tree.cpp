// The operator tree of a statement in the textbook notation, as its parse
// builds it: the rules of grammar.y that act by TREE(node) make their
// nodes here, with the values the tree's contract asks for (relsql.h), as
// well as their spans. Conditions and lists are read into terms, which
// the node they belong to takes over; a name an earlier statement
// assigned stands for a copy of its expression's nodes.
#include <algorithm>

#include "parser/engine.h"
#include "text/lexical.h"

namespace relsql {

using namespace grammar;

namespace {

std::string lower_case(std::string_view word) {
  std::string lower(word);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

tree_condition connective(tree_condition::kind what, std::size_t parts) {
  tree_condition c;
  c.what = what;
  c.parts = parts;
  return c;
}

}  // namespace

tree_value Parser::value_of(std::size_t entry) const {
  const tree_entry& e = tree_entries_[entry];
  std::string_view text = token_text(entry);
  tree_value::kind what = e.token == QUOTED ? tree_value::quoted
                          : e.token == NUMBER || lexical::is_number(text) ? tree_value::number
                                                                         : tree_value::field;
  return {what, std::string(text), e.at};
}

// A node of its own over the nodes of the operands, entries of the rule's
// right-hand side, which starts at first.
int Parser::make_textbook_node(tree_node::kind op, std::size_t first, std::initializer_list<std::size_t> operands) {
  tree_node& n = new_node(op);
  for (std::size_t k : operands)
    if (int child = tree_entries_[first + k].node; child >= 0) n.children.push_back(static_cast<std::size_t>(child));
  return static_cast<int>(nodes_ - 1);
}

// The entry of the right-hand side, after its first, that holds a condition
// or a list (passing over `skip` such entries); 0 when there is none.
std::size_t Parser::part_entry(std::size_t first, std::size_t count, int skip) const {
  for (std::size_t k = 1; k < count; ++k)
    if (tree_entries_[first + k].part >= 0 && skip-- == 0) return k;
  return 0;
}

// The node takes the terms of the condition that the entry holds, the
// last ones read, and its text.
void Parser::take_textbook_condition(tree_node& n, std::size_t entry) {
  const tree_entry& e = tree_entries_[entry];
  auto from = comparisons_.begin() + e.part;
  n.condition.assign(from, comparisons_.end());
  comparisons_.erase(from, comparisons_.end());
  n.detail = e.at;
}

void Parser::take_textbook_items(tree_node& n, std::size_t entry) {
  const tree_entry& e = tree_entries_[entry];
  auto from = items_.begin() + e.part;
  n.items.assign(from, items_.end());
  items_.erase(from, items_.end());
  n.detail = e.at;
}

// `a ∧ b` (or ∨): the two operands' terms stand one after the other from
// first's on; the connective goes in front of them, or, where a's own is
// the same, takes b as one more operand.
void Parser::add_connective(tree_condition::kind what, std::size_t first) {
  auto a = comparisons_.begin() + tree_entries_[first].part;
  if (a->what == what)
    ++a->parts;
  else
    comparisons_.insert(a, connective(what, 2));
}

// A relation by its name, or, where an earlier statement assigned the
// name, a copy of the nodes of what it assigned: the copy stands where the
// name does, its top named by it. Names that stand for names can double a
// tree at every assignment: a copy that makes it too large is an error.
int Parser::relation_or_definition(std::size_t entry) {
  const input_span at = tree_entries_[entry].at;
  std::string_view name = token_text(entry);
  auto defined = std::find_if(definitions_.rbegin(), definitions_.rend(),
                              [name](const definition& d) { return same_name_but_case(d.name, name); });
  if (defined != definitions_.rend() && nodes_ + defined->nodes.size() > max_inlined_nodes) {
    report r{.what = report::kind::finding, .at = scanner_.yyin.position_at(at.start)};
    r.message = std::string(name) + " stands for " + std::to_string(defined->nodes.size()) +
                " operators, which would make the statement's tree larger than " + std::to_string(max_inlined_nodes);
    mark(r, at.start, name);
    diagnostics_.write(std::move(r));
    defined = definitions_.rend();
  }
  if (defined == definitions_.rend()) {
    tree_node& n = new_node(tree_node::relation);
    n.relation_name = name;
    n.name = n.at = at;
    return static_cast<int>(nodes_ - 1);
  }
  std::size_t base = nodes_;
  for (const tree_node& d : defined->nodes) {
    tree_node& n = new_node(d.op);
    n.at = at;
    n.relation_name = d.relation_name;
    n.alias_name = d.alias_name;
    n.condition = d.condition;
    n.items = d.items;
    n.keys = d.keys;
    for (std::size_t c : d.children) n.children.push_back(c + base);
    // Its text is another statement's: the values alone say what it holds.
    for (tree_condition& c : n.condition) c.left.at = c.right.at = {};
    for (tree_item& i : n.items) i.at = {};
  }
  tree_node& top = tree_->nodes[nodes_ - 1];
  top.alias_name = name;
  top.alias = at;
  return static_cast<int>(nodes_ - 1);
}

// An assignment's expression, the nodes before it, for the statements
// after it; a name assigned again stands for its new expression.
void Parser::keep_definition(const tree_node& assignment) {
  auto same = [&](const definition& d) { return same_name_but_case(d.name, assignment.relation_name); };
  auto d = std::find_if(definitions_.begin(), definitions_.end(), same);
  if (d == definitions_.end()) d = definitions_.insert(d, {assignment.relation_name, {}});
  d->nodes.assign(tree_->nodes.begin(), tree_->nodes.begin() + static_cast<std::ptrdiff_t>(nodes_ - 1));
}

// An aggregate's function is count, sum, avg, min or max, and only count
// counts rows (*): an error at its name otherwise.
void Parser::check_aggregate(const tree_item& aggregate, std::size_t entry) {
  constexpr std::string_view functions[] = {"count", "sum", "avg", "min", "max"};
  bool known = std::find(std::begin(functions), std::end(functions), aggregate.function) != std::end(functions);
  if (known && (aggregate.name != "*" || aggregate.function == "count")) return;
  std::string_view name = token_text(entry);
  report r{.what = report::kind::finding, .at = scanner_.yyin.position_at(tree_entries_[entry].at.start)};
  r.message = known ? std::string(name) + "(*) counts nothing: count(*) counts the rows, " + std::string(name) +
                          "(FIELD) takes a field"
                    : "unknown aggregate '" + std::string(name) + "': the aggregates are count, sum, avg, min and max";
  mark(r, tree_entries_[entry].at.start, name);
  if (script_.failure.empty()) script_.failure = "ERROR: " + r.message;  // no SQL for it
  diagnostics_.write(std::move(r));
}

void Parser::build_textbook_tree(tree_build how, std::size_t first, std::size_t count) {
  tree_entry* e = tree_entries_.data() + first;
  const std::size_t last = count - 1;  // a unary operator's operand, a binary one's right one
  int node = e[0].node;
  int part = e[0].part;
  auto made = [&]() -> tree_node& { return tree_->nodes[static_cast<std::size_t>(node)]; };
  auto compare = [&](tree_condition::comparator op) {
    part = static_cast<int>(comparisons_.size());
    comparisons_.push_back({.op = op, .left = value_of(first), .right = value_of(first + 2)});
  };
  auto item = [&](std::size_t name, std::size_t alias) {
    part = static_cast<int>(items_.size());
    tree_item& i = items_.emplace_back();
    i.name = token_text(first + name);
    if (alias) i.alias = token_text(first + alias);
    i.at = {e[0].at.start, e[last].at.end};
  };
  switch (how) {
    case tree_build::textbook_root:
      tree_->root = e[1].node;
      if (e[1].node >= 0 && tree_->nodes[static_cast<std::size_t>(e[1].node)].op == tree_node::assignment)
        keep_definition(tree_->nodes[static_cast<std::size_t>(e[1].node)]);
      // Its SQL, from the tree, in every dialect; of an assignment, only
      // what fails in its expression.
      write_plain_statement();
      e[0].at = e[1].at;
      e[0].node = e[1].node;
      return;
    case tree_build::assignment:  // IDENT ← tb_expr
      node = make_textbook_node(tree_node::assignment, first, {2});
      made().relation_name = token_text(first);
      made().name = e[0].at;
      break;
    case tree_build::named_relation: node = relation_or_definition(first); break;
    case tree_build::selection:
      node = make_textbook_node(tree_node::restriction, first, {last});
      take_textbook_condition(made(), first + part_entry(first, count));
      break;
    case tree_build::textbook_projection:
      node = make_textbook_node(tree_node::projection, first, {last});
      take_textbook_items(made(), first + part_entry(first, count));
      break;
    case tree_build::relation_rename: {  // ρ X (R), ρ_{X} (R)
      std::size_t name = e[1].token == IDENT ? 1 : 2;
      node = make_textbook_node(tree_node::rename, first, {last});
      made().relation_name = token_text(first + name);
      made().name = made().detail = e[name].at;
      break;
    }
    case tree_build::field_rename:
      node = make_textbook_node(tree_node::rename, first, {last});
      take_textbook_items(made(), first + part_entry(first, count));
      break;
    case tree_build::grouping: {  // γ [keys ;] aggregates (R), bare or in a subscript
      std::size_t list = part_entry(first, count), aggregates = part_entry(first, count, 1);
      node = make_textbook_node(tree_node::grouping, first, {last});
      if (aggregates != 0) made().keys = static_cast<std::size_t>(e[aggregates].part - e[list].part);
      take_textbook_items(made(), first + list);
      made().detail.end = e[aggregates != 0 ? aggregates : list].at.end;
      break;
    }
    case tree_build::natural_join: node = make_textbook_node(tree_node::natural_join, first, {0, 2}); break;
    case tree_build::left_semijoin: node = make_textbook_node(tree_node::left_semijoin, first, {0, 2}); break;
    case tree_build::right_semijoin: node = make_textbook_node(tree_node::right_semijoin, first, {0, 2}); break;
    case tree_build::antijoin: node = make_textbook_node(tree_node::antijoin, first, {0, 2}); break;
    case tree_build::theta_join:
    case tree_build::left_join:
    case tree_build::right_join:
    case tree_build::full_join: {  // R op S, or R op _{condition} S
      tree_node::kind op = how == tree_build::theta_join ? tree_node::join
                           : how == tree_build::left_join ? tree_node::left_join
                           : how == tree_build::right_join ? tree_node::right_join
                                                            : tree_node::full_join;
      node = make_textbook_node(op, first, {0, last});
      if (count == 4) {
        take_textbook_condition(made(), first + 2);
        made().detail = {e[2].at.start + 2, e[2].at.end - 1};  // inside "_{" and "}"
      }
      break;
    }
    case tree_build::inner_part: part = e[1].part; break;  // ( condition ), _{ condition }
    case tree_build::any_of: add_connective(tree_condition::any, first); break;
    case tree_build::all_of: add_connective(tree_condition::all, first); break;
    case tree_build::negation:
      part = e[1].part;
      comparisons_.insert(comparisons_.begin() + part, connective(tree_condition::negation, 1));
      break;
    case tree_build::equal: compare(tree_condition::equal); break;
    case tree_build::not_equal: compare(tree_condition::not_equal); break;
    case tree_build::less: compare(tree_condition::less); break;
    case tree_build::less_or_equal: compare(tree_condition::less_or_equal); break;
    case tree_build::greater: compare(tree_condition::greater); break;
    case tree_build::greater_or_equal: compare(tree_condition::greater_or_equal); break;
    case tree_build::field_item: item(0, count == 3 ? 2 : 0); break;  // A, A → B
    case tree_build::field_item_renamed: item(2, 0), items_.back().alias = token_text(first); break;  // B ← A
    case tree_build::next_key:  // keys , IDENT
      items_.emplace_back().name = token_text(first + 2);
      items_.back().at = e[2].at;
      break;
    case tree_build::aggregate: {  // f ( * ) [→ N], f ( A ) [→ N]
      item(e[2].token == '*' ? 0 : 2, count == 6 ? 5 : 0);
      tree_item& a = items_.back();
      a.function = lower_case(token_text(first));
      if (e[2].token == '*') a.name.assign(1, '*');
      check_aggregate(a, first);
      break;
    }
    default: break;  // the keyword language's, built by build_tree
  }
  e[0].at.end = e[last].at.end;
  e[0].node = node;
  e[0].part = part;
  if (node >= 0 && how != tree_build::named_relation && how != tree_build::inner_part) made().at = e[0].at;
}

}  // namespace relsql
