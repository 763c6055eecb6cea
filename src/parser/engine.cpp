#include "parser/engine.h"

#include <algorithm>
#include <iterator>
#include <bit>
#include <new>
#include <span>
#include <string_view>
#include <type_traits>

#include "parser/grammar_tables.h"
#include "report/diagnostics.h"
#include "report/messages.h"
#include "report/report.h"
#include "sqlgen/steps.h"
#include "text/lexical.h"
#include "text/symbols.h"

namespace relsql {

using namespace grammar;

namespace {

// The value a step receives for one of its inputs: one of the rule's
// values (v[1] is $1), the script, or a constant of the rule's action.
template <auto input>
decltype(auto) step_argument(rel_expr* v, sql_script& sql) {
  if constexpr (!std::is_same_v<decltype(input), step_input>)
    return input;
  else if constexpr (input == script)
    return (sql);
  else
    return (v[input]);
}

// A rule's step, called with the inputs its action lists.
template <auto* generation_step, auto... inputs>
void run(rel_expr* v, [[maybe_unused]] sql_script& sql) {
  generation_step(v[1], step_argument<inputs>(v, sql)...);
}

// The step of the textbook notation's rules, which build their node of the
// tree alone (the TREE actions of grammar.y).
inline void tree_only(rel_expr&) {}
#define TREE(node) STEP(tree_only, node)

// The steps by bison's rule number: bison numbers its rules from 1 (its own
// start rule, which has no step) in the order of grammar.y. A reduction
// then makes one indirect call.
using step_call = void (*)(rel_expr* v, sql_script& sql);
constexpr step_call step_of_rule[] = {
    nullptr, nullptr,
#define STEP(name, node, ...) &run<&name __VA_OPT__(, ) __VA_ARGS__>
#include "parser/grammar_steps.h"
#undef STEP
};
static_assert(std::size(step_of_rule) == std::size(yyr1), "an action for every rule of grammar.y");

constexpr int empty_lookahead = -2;
// What reduce returns in place of a state when the text grew too long.
constexpr int text_cap_reached = -1;

// Default reductions only in consistent states: a state whose row is not all
// default must read its lookahead, so errors are found at the first token
// that cannot continue a statement.
constexpr bool defaults_only_in_consistent_states() {
  for (std::size_t s = 0; s < std::size(yypact); ++s)
    if (yydefact[s] != 0 && yypact[s] != pact_ninf) return false;
  return true;
}
static_assert(defaults_only_in_consistent_states());
// So the start state reads a token before anything else happens: the first
// token of a statement, where the statement starts.
static_assert(yypact[0] != pact_ninf, "the start state reads its lookahead");

constexpr int goto_state(int lhs, int uncovered) {
  int i = yypgoto[lhs - ntokens] + uncovered;
  return 0 <= i && i <= last && yycheck[i] == uncovered ? yytable[i] : yydefgoto[lhs - ntokens];
}

// The state reached when a whole statement has been reduced: bison's own
// start rule (rule 1) would shift the end marker from there.
constexpr int statement_symbol = yyr1[2];
constexpr int statement_state = goto_state(statement_symbol, 0);

// bison's tables, compressed for size, unpacked into direct lookups: one
// load per parser action instead of four.
constexpr std::size_t nstates = std::size(yypact);
constexpr std::size_t nnonterminals = std::size(yypgoto);
// A row of each table holds a power of two of entries, so that finding a
// state's row is a shift.
struct direct_tables {
  // The rule a consistent state reduces by without reading a token, or 0.
  short default_rule[nstates];
  // Per state and token symbol: > 0 shift to that state, < 0 reduce by that
  // rule, 0 syntax error.
  short action[nstates][std::bit_ceil(static_cast<std::size_t>(ntokens))];
  // Per uncovered state and nonterminal: the state to go to.
  short next[nstates][std::bit_ceil(nnonterminals)];
};

// The rules whose step leaves $1 as it is. The action names the step: the
// addresses of functions defined elsewhere are no constants to compare.
constexpr bool without_step[] = {
    false, false,
#define STEP(name, ...) std::string_view(#name) == "as_is"
#include "parser/grammar_steps.h"
#undef STEP
};

// How each rule makes the node of its result, by bison's rule number.
constexpr tree_build tree_of_rule[] = {
    tree_build::none, tree_build::none,
#define STEP(name, node, ...) tree_build::node
#include "parser/grammar_steps.h"
#undef STEP
};

// A reduction by a unit rule without a step changes nothing but the state,
// so the tables pass over the consistent state that makes it: a shift or a
// goto into that state goes on at once to the state its reduction reaches
// (from the same uncovered state, the rule being one symbol long), through
// any chain of such rules. The state passed over is never on the stack when
// a token is read, so diagnostics see the same states.
constexpr int past_unit_rules(const direct_tables& t, int uncovered, int state) {
  for (int rule = t.default_rule[state]; rule != 0 && yyr2[rule] == 1 && without_step[rule];
       rule = t.default_rule[state])
    state = t.next[uncovered][yyr1[rule] - ntokens];
  return state;
}

constexpr void pass_over_unit_rules_without_step(direct_tables& t) {
  for (int s = 0; s < static_cast<int>(nstates); ++s) {
    for (short& action : t.action[s])
      if (action > 0) action = static_cast<short>(past_unit_rules(t, s, action));
    for (short& next : t.next[s]) next = static_cast<short>(past_unit_rules(t, s, next));
  }
}

constexpr direct_tables unpack() {
  direct_tables t{};
  for (std::size_t s = 0; s < nstates; ++s) {
    bool consistent = yypact[s] == pact_ninf;
    t.default_rule[s] = consistent ? yydefact[s] : 0;
    for (int symbol = 0; symbol < ntokens; ++symbol) {
      int i = yypact[s] + symbol;
      int action = -yydefact[s];
      if (!consistent && 0 <= i && i <= last && yycheck[i] == symbol)
        action = yytable[i] == table_ninf ? 0 : yytable[i];
      t.action[s][symbol] = static_cast<short>(consistent ? 0 : action);
    }
    for (std::size_t n = 0; n < nnonterminals; ++n)
      t.next[s][n] = static_cast<short>(goto_state(static_cast<int>(n) + ntokens, static_cast<int>(s)));
  }
  pass_over_unit_rules_without_step(t);
  return t;
}
constexpr direct_tables tables = unpack();

constexpr bool reaches_no_unit_rule_without_step() {
  auto stays = [](int state) {
    int rule = tables.default_rule[state];
    return rule == 0 || yyr2[rule] != 1 || !without_step[rule];
  };
  for (std::size_t s = 0; s < nstates; ++s) {
    for (short action : tables.action[s])
      if (action > 0 && !stays(action)) return false;
    for (short next : tables.next[s])
      if (!stays(next)) return false;
  }
  return true;
}
static_assert(reaches_no_unit_rule_without_step());

// The state where a whole statement has been reduced takes only the end
// marker, and the state it shifts it to is reached in no other way: the
// parse accepts when the table says to shift to that state.
constexpr int accept_state = tables.action[statement_state][YYEOF];
constexpr bool only_the_statement_state_reaches_accept() {
  for (std::size_t state = 0; state < nstates; ++state)
    for (int symbol = 0; symbol < ntokens; ++symbol) {
      bool accepting = static_cast<int>(state) == statement_state && symbol == YYEOF;
      if ((tables.action[state][symbol] == accept_state) != accepting) return false;
      if (static_cast<int>(state) == statement_state && !accepting && tables.action[state][symbol] != 0)
        return false;
    }
  return accept_state > 0 && tables.default_rule[statement_state] == 0;
}
static_assert(only_the_statement_state_reaches_accept());

constexpr std::size_t identifier_room = 24;

// How the checks read a token.
statement_token::kind_t token_kind(int token) {
  if (token == IDENT) return statement_token::name;
  return token == '\'' ? statement_token::quote : statement_token::other;
}

// The scanner returns only the grammar's token codes and characters (0 to
// 255), all of them codes the table translates.
static_assert(std::size(yytranslate) == maxutok + 1 && maxutok > 255);
int symbol_of(int token) { return yytranslate[token]; }

// The length of v's text or FROM item as written, whichever is longer. A
// select list and a FROM list grow only where a product is flattened, which
// leaves its text pending, and a pending text counts them both: the text's
// length covers them.
std::size_t written_size(const rel_expr& v) { return std::max(text_size(v), from_part_size(v)); }

// A buffer grows past kept_capacity only while it comes to hold more than a
// third of that: a string at most doubles, and a text is given as much room
// in front as it holds. The parse sees the written length of every value it
// makes, an identifier's at its shift and a step's result after the step,
// and a step lengthens no other value by more than quotes, a bracket or an
// alias: what it adds to one it moves into its result. So only a statement
// with a value longer than this can leave a large buffer in an entry.
constexpr std::size_t large_value = Parser::kept_capacity / 8;

}  // namespace

// Capacity 200 at first, then doubling up to max_depth entries; beyond that,
// or when memory runs out, growth is refused. The value entries are made
// when first pushed (see push): a short run then touches only the memory of
// the entries it uses.
bool Parser::grow() {
  if (capacity_ >= max_depth) return false;
  std::size_t wanted = capacity_ == 0 ? initial_depth : std::min(2 * capacity_, max_depth);
  try {
    states_.resize(wanted);
    values_.reserve(wanted);
  } catch (const std::bad_alloc&) {
    return false;
  }
  capacity_ = wanted;
  return true;
}

// Makes the next value entry; false when the stacks are full.
bool Parser::make_entry() {
  if (made_ == capacity_ && !grow()) return false;
  values_.emplace_back();  // within the capacity: no allocation
  if (tree_) tree_entries_.resize(made_ + 1);
  ++made_;
  return true;
}

// Pushes a state; false when the stacks are full. The entry of its value is
// reused as it is: its texts keep their buffers from one statement to the
// next, and whoever reads the value sets it first (see yyparse).
bool Parser::push(int state) {
  if (depth_ == made_ && !make_entry()) return false;
  states_[depth_++] = state;
  return true;
}

namespace {

// A swap with an empty one, not an assignment: a string assigned an empty
// string keeps its buffer.
template <class Buffer>
void give_back_if_large(Buffer& b) {
  if (b.capacity() > Parser::kept_capacity) Buffer().swap(b);
}

// Gives back a value's unusually large buffers rather than keeping them
// with its stack entry for later statements.
inline void give_back_large_buffers(rel_expr& v) {
  constexpr std::size_t kept = Parser::kept_capacity;
  if (v.text.capacity() <= kept && v.cross_from.capacity() <= kept && v.select_list.capacity() <= kept &&
      v.fields.capacity() <= kept)
    return;
  give_back_if_large(v.text);
  give_back_if_large(v.cross_from);
  give_back_if_large(v.select_list);
  give_back_if_large(v.fields);
}

}  // namespace

// Makes v the value of an identifier token: its text as written, and
// nothing else (the default script writes names as they are). The text starts
// with room for what steps put in front of the first field of a list
// ("Select distinct ", "Select distinct * from " for a relation). Made
// part of the parse loop, which has saved its registers once a statement:
// as a call of its own it saved them again for every identifier.
[[gnu::always_inline]] inline void Parser::set_token_value(rel_expr& v) {
  clear_but_fields(v);
  std::string_view name = scanner_.yytext;
  large_values_ |= name.size() > large_value;
  v.text.clear_with_room(identifier_room).append(name);
}

// After a statement that may have grown a large buffer, every entry gives
// back its large buffers, so that what the stack keeps between statements
// stays small. Other statements are spared the look at every entry.
void Parser::empty_stack() {
  if (large_values_)
    for (std::size_t k = 0; k < made_; ++k) give_back_large_buffers(values_[k]);
  large_values_ = false;
  depth_ = 0;
}

// In the default dialect the parse after a failed one starts at the next
// token, as yacc's would; in plain SQL and in the textbook notation the
// failed statement's rest is read up to its end instead, so that nothing
// the user did not write becomes SQL, and the report shows what was
// skipped.
int Parser::abandon(report::kind what, int lookahead) {
  write_findings();
  if (script_.dialect.plain_sql || textbook_) {
    report_and_skip_rest(what, lookahead);
    lookahead = YYEOF;
  } else {
    Diagnostics::comment(script_.out, {.what = what, .token = std::string(scanner_.yytext)});
    diagnose(what, lookahead);
  }
  statement_ended_ = lookahead == YYEOF;
  if (statement_ended_) end_statement();
  empty_stack();
  return 1;
}

namespace {

// The skipped rest a report shows at most, so that a long one (a binary
// file without ";") costs no memory.
constexpr std::size_t shown_rest = 200;

}  // namespace

// The report names the failing character whole and escapes what is no
// printable character, so the script stays valid UTF-8. When only blanks and
// comments follow the last ";", the end of input reports nothing.
void Parser::report_and_skip_rest(report::kind what, int lookahead) {
  if (what == report::kind::syntax_error && lookahead == YYEOF && depth_ == start_depth() && scanner_.at_end_of_input()) return;
  scanner_.take_whole_character();
  diagnose(what, lookahead);
  report skipped{.what = what, .token = shown(scanner_.yytext)};
  std::string& rest = skipped.rest;
  bool cut = false;
  while (lookahead != YYEOF) {
    lookahead = lex();
    if (lookahead == YYEOF) break;
    scanner_.take_whole_character();
    if (rest.size() >= shown_rest) {
      cut = true;
      continue;
    }
    append(rest, rest.empty() ? "" : " ", scanner_.yytext);
  }
  if (!rest.empty() && broken_) ++broken_->folded;
  if (cut) rest += " ...";
  rest = shown(rest);
  Diagnostics::comment(script_.out, skipped);
}


// Reduces by bison rule `rule` in place: the result starts as $1, so $1's
// entry becomes the result and only the entries above it are popped; the
// goto state then replaces the rule's n states (n >= 1, so this never needs
// room). Returns that state, or text_cap_reached when the statement's text has
// grown beyond the cap.
template <Parser::parse_mode mode>
inline int Parser::reduce(int rule) {
  constexpr bool with_tree = mode != parse_mode::script, with_steps = mode != parse_mode::tree;
  std::size_t below = depth_ - static_cast<std::size_t>(yyr2[rule]) - 1;  // the entry under $1
  // Where the goto starts is read before the step runs, so that the state
  // after the step is one table lookup away.
  const short* next = tables.next[states_[below]];
  rel_expr* v = values_.data() + below;  // v[1] is $1
  if constexpr (with_tree)
    if (checks_ && (tree_of_rule[rule] == tree_build::root || tree_of_rule[rule] == tree_build::textbook_root))
      check_names();
  if constexpr (with_tree && with_steps)
    if (checks_ && tree_of_rule[rule] == tree_build::division) keep_division_fields(below + 1);
  if constexpr (with_steps) {
    step_of_rule[rule](v, script_);
    std::size_t size = written_size(v[1]);
    if (size > max_text) return text_cap_reached;
    large_values_ |= size > large_value;
  }
  if constexpr (with_tree) {
    // Most rules make no node and change none: their entry only comes to
    // span their right-hand side, which needs no call.
    std::size_t count = static_cast<std::size_t>(yyr2[rule]);
    tree_entry* e = tree_entries_.data() + below + 1;
    tree_build how = tree_of_rule[rule];
    if (how == tree_build::none || how == tree_build::pass) {
      e[0].at.end = e[count - 1].at.end;
      if (how == tree_build::none) e[0].node = -1;
    } else {
      build_tree(rule, below + 1, count);
      if (how == tree_build::root && script_.dialect.plain_sql) write_plain_statement();
    }
  }
  int state = next[yyr1[rule] - ntokens];
  depth_ = below + 2;
  states_[below + 1] = state;
  return state;
}

std::string_view kind_name(tree_node::kind op) {
  switch (op) {
    case tree_node::restriction: return "restriction";
    case tree_node::projection: return "projection";
    case tree_node::join: return "join";
    case tree_node::product: return "product";
    case tree_node::union_of: return "union";
    case tree_node::intersect_of: return "intersect";
    case tree_node::minus_of: return "minus";
    case tree_node::division: return "division";
    case tree_node::natural_join: return "natural join";
    case tree_node::left_join: return "left join";
    case tree_node::right_join: return "right join";
    case tree_node::full_join: return "full join";
    case tree_node::left_semijoin: return "left semijoin";
    case tree_node::right_semijoin: return "right semijoin";
    case tree_node::antijoin: return "antijoin";
    case tree_node::rename: return "rename";
    case tree_node::grouping: return "grouping";
    case tree_node::assignment: return "assignment";
    case tree_node::relation: break;
  }
  return "relation";
}

namespace {

// Moves node k of a statement's nodes to their end, after the operands a
// join chain added to it one at a time, so that every node comes after its
// operands (the checks read them in that order); its new index. The nodes
// after k are those operands' subtrees, and no node refers to k yet.
int after_operands(std::span<tree_node> nodes, int k) {
  auto at = nodes.begin() + k;
  std::rotate(at, at + 1, nodes.end());
  for (auto n = at; n != nodes.end(); ++n)
    for (std::size_t& c : n->children) c -= c > static_cast<std::size_t>(k);
  return static_cast<int>(nodes.size() - 1);
}

}  // namespace

// The next node of the statement's tree, made of one that an earlier
// statement left, so that its buffers serve again.
tree_node& Parser::new_node(tree_node::kind op) {
  std::vector<tree_node>& nodes = tree_->nodes;
  if (nodes_ == nodes.size()) nodes.emplace_back();
  tree_node& n = nodes[nodes_++];
  n.op = op;
  n.at = n.name = n.alias = n.detail = {};
  n.fields.clear();
  n.children.clear();
  n.relation_name.clear();
  n.alias_name.clear();
  n.condition.clear();
  n.items.clear();
  n.keys = 0;
  return n;
}

// The node of the result of a reduction by rule, whose right-hand side is
// the count entries from first on; the result's entry (first) then spans
// them all. A node's fields are those its result knows, by their last part.
// Kept out of the parse loop, which runs without a tree for the script.
[[gnu::noinline]] void Parser::build_tree(int rule, std::size_t first, std::size_t count) {
  if (builds_textbook(tree_of_rule[rule])) return build_textbook_tree(tree_of_rule[rule], first, count);
  tree_entry* e = tree_entries_.data() + first;
  // A node of its own, of the operands' nodes, and with the text of entry
  // detail (a condition or a projection's list), if any.
  auto make = [&](tree_node::kind op, std::initializer_list<std::size_t> operands, int detail = -1) {
    tree_node& node = new_node(op);
    if (detail >= 0) node.detail = e[detail].at;
    for (std::size_t k : operands)
      if (e[k].node >= 0) node.children.push_back(static_cast<std::size_t>(e[k].node));
    return static_cast<int>(nodes_ - 1);
  };
  auto made = [&](int k) -> tree_node& { return tree_->nodes[static_cast<std::size_t>(k)]; };
  int node = e[0].node;
  switch (tree_of_rule[rule]) {
    case tree_build::none:
    case tree_build::pass: break;  // reduce spans them without a call
    case tree_build::root: tree_->root = node; break;
    case tree_build::inner: node = e[1].node; break;
    case tree_build::alias:
      if (node >= 0) {
        made(node).alias = e[1].at;
        made(node).alias_name.swap(e[1].word);
      }
      if (e[0].aliased && script_.dialect.plain_sql && script_.failure.empty()) {
        script_.failure = message::two_aliases;
        script_.findings.push_back({true, std::string(message::two_aliases.substr(std::string_view("ERROR: ").size()))});
      }
      e[0].aliased = true;
      break;
    case tree_build::relation:
      node = make(tree_node::relation, {});
      made(node).name = e[0].at;
      made(node).relation_name.swap(e[0].word);  // a token's text is read once
      if (count == 2) {
        made(node).alias = e[1].at;
        made(node).alias_name.swap(e[1].word);
      }
      break;
    case tree_build::restriction:  // REST ( rel ) where_clause
      node = make(tree_node::restriction, {2}, 4);
      take_condition(made(node));
      break;
    case tree_build::restriction_after:  // rel where_clause
      node = make(tree_node::restriction, {0}, 1);
      take_condition(made(node));
      break;
    case tree_build::projection_of_name:  // proj_spec IDENT: the name is a relation
      e[1].node = make(tree_node::relation, {});
      made(e[1].node).at = made(e[1].node).name = e[1].at;
      made(e[1].node).relation_name.swap(e[1].word);
      node = make(tree_node::projection, {1}, 0);
      take_items(made(node));
      break;
    case tree_build::projection:  // proj_spec operand
      node = make(tree_node::projection, {1}, 0);
      take_items(made(node));
      break;
    case tree_build::comparison: keep_comparison(e); break;
    case tree_build::quoted:  // ' IDENT ': the operand's entry holds the value
      e[0].word.swap(e[1].word);
      e[0].quoted = true;
      break;
    case tree_build::item: {  // IDENT [IDENT], or field_list , IDENT [IDENT]
      std::size_t at = count <= 2 ? 0 : 2;
      if (at == 0) list_starts_.push_back(items_.size());
      tree_item& item = items_.emplace_back();
      item.name.swap(e[at].word);
      if (count == at + 2) item.alias.swap(e[at + 1].word);
      item.at = {e[at].at.start, e[count - 1].at.end};
      break;
    }
    case tree_build::lone_list: {  // ( proj_spec ): its items make no node, and the statement no query
      tree_node scratch;
      take_items(scratch);
      if (script_.dialect.plain_sql && script_.failure.empty()) script_.failure = message::lone_field_list;
      break;
    }
    case tree_build::join_first: node = make(tree_node::join, {0, 2}); break;
    case tree_build::join_next:
      if (node >= 0 && e[2].node >= 0) made(node).children.push_back(static_cast<std::size_t>(e[2].node));
      break;
    case tree_build::join_where:
      if (node >= 0) {
        made(node).detail = e[1].at;
        take_condition(made(node));
        node = after_operands({tree_->nodes.data(), nodes_}, node);
      }
      break;
    case tree_build::union_of: node = make(tree_node::union_of, {0, 2}); break;
    case tree_build::intersect_of: node = make(tree_node::intersect_of, {0, 2}); break;
    case tree_build::minus_of: node = make(tree_node::minus_of, {0, 2}); break;
    case tree_build::product: node = make(tree_node::product, {0, 2}); break;
    case tree_build::division: node = make(tree_node::division, {0, 2}); break;
    default: break;  // the textbook notation's, built above
  }
  e[0].at.end = e[count - 1].at.end;
  e[0].node = node;
  tree_build how = tree_of_rule[rule];
  bool own = how != tree_build::root && how != tree_build::inner && how != tree_build::alias;
  if (node >= 0 && own) {  // a node made or grown here: it spans the right-hand side
    tree_node& n = made(node);
    n.at = e[0].at;
    n.fields.clear();
    if (script_.dialect.plain_sql) {
      if (tree_ != &own_tree_ || checks_) fields_of_tree(n);
      return;
    }
    if (tree_ == &own_tree_) return;  // the checks read no node's fields but a division's operands'
    keep_fields(n, values_[first].fields);
  }
}

// A restriction's or a join's condition: the comparisons of its WHERE
// clause, in prefix order (all of them under an `all` term when there are
// several).
void Parser::take_condition(tree_node& n) {
  n.condition.clear();
  if (comparisons_.size() == 1) {  // the usual case, taken whole: the node's buffer serves the next clause
    n.condition.swap(comparisons_);
    return;
  }
  if (comparisons_.size() > 1) {
    tree_condition all;
    all.what = tree_condition::all;
    all.parts = comparisons_.size();
    n.condition.push_back(std::move(all));
  }
  n.condition.insert(n.condition.end(), std::make_move_iterator(comparisons_.begin()),
                     std::make_move_iterator(comparisons_.end()));
  comparisons_.clear();
}

// A projection's items: those of the field list read last.
void Parser::take_items(tree_node& n) {
  n.items.clear();
  if (list_starts_.empty()) return;
  if (list_starts_.back() == 0) {  // the usual case, taken whole as a condition is
    n.items.swap(items_);
    list_starts_.pop_back();
    return;
  }
  auto first = items_.begin() + static_cast<std::ptrdiff_t>(list_starts_.back());
  n.items.assign(std::make_move_iterator(first), std::make_move_iterator(items_.end()));
  items_.erase(first, items_.end());
  list_starts_.pop_back();
}

namespace {

// A value of a comparison, its text taken from the token's entry.
void set_value(tree_value& v, std::string& word, bool quoted, input_span at) {
  v.what = quoted ? tree_value::quoted : lexical::is_number(word) ? tree_value::number : tree_value::field;
  v.text.swap(word);
  v.at = at;
}

tree_condition::comparator comparator_of(int token) {
  switch (token) {
    case NE: return tree_condition::not_equal;
    case LT: return tree_condition::less;
    case LE: return tree_condition::less_or_equal;
    case GT: return tree_condition::greater;
    case GE: return tree_condition::greater_or_equal;
    default: return tree_condition::equal;
  }
}

}  // namespace

// IDENT op operand: a comparison of the WHERE clause being read.
void Parser::keep_comparison(tree_entry* e) {
  tree_condition& c = comparisons_.emplace_back();
  c.op = comparator_of(e[1].token);
  set_value(c.left, e[0].word, false, e[0].at);
  set_value(c.right, e[2].word, e[2].quoted, e[2].at);
}

// A node's fields as its operands' nodes and its own list tell them, by
// their last part: a projection's list, a restriction's operand's, each
// name once of a join's or a product's operands (none where the first has
// none), a set operation's left operand's, a division's dividend's that
// its divisor lacks.
void Parser::fields_of_tree(tree_node& n) const {
  auto of = [&](std::size_t c) -> const std::vector<std::string>& { return tree_->nodes[n.children[c]].fields; };
  auto last_part = [](std::string_view name) {
    std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos || dot == 0 || dot + 1 == name.size() ? name : name.substr(dot + 1);
  };
  auto has = [](const std::vector<std::string>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  n.fields.clear();
  switch (n.op) {
    case tree_node::projection:
      for (const tree_item& item : n.items) n.fields.emplace_back(last_part(item.name));
      break;
    case tree_node::join:
    case tree_node::product:
      for (std::size_t c = 0; c < n.children.size() && (c == 0 || !n.fields.empty()); ++c)
        for (const std::string& f : of(c))
          if (!has(n.fields, f)) n.fields.push_back(f);
      break;
    case tree_node::restriction:
    case tree_node::union_of:
    case tree_node::intersect_of:
    case tree_node::minus_of:
      if (!n.children.empty()) n.fields = of(0);  // none where the operand failed to make its node
      break;
    case tree_node::division:
      if (n.children.size() == 2)
        for (const std::string& f : of(0))
          if (!has(of(1), f)) n.fields.push_back(f);
      break;
    default: break;
  }
}

// A node's fields, by their last part as the input wrote it.
void Parser::keep_fields(tree_node& n, field_list& fields) const {
  char open = script_.dialect.open_quote, close = script_.dialect.close_quote;
  n.fields.clear();
  for (const std::string& name : fields.names()) {
    std::string_view field = fldonly(name);
    if (open != 0 && field.size() >= 2 && field.front() == open && field.back() == close)
      field = field.substr(1, field.size() - 2);
    n.fields.emplace_back(field);
  }
}

// The fields a division's step divides by are those the field lists of its
// operands record, which the checks follow: kept in the operands' nodes
// before the step takes the dividend's. The rule's entries start at first;
// the operands are its first and third.
void Parser::keep_division_fields(std::size_t first) {
  for (std::size_t k : {first, first + 2})
    if (int node = tree_entries_[k].node; node >= 0) keep_fields(tree_->nodes[static_cast<std::size_t>(node)], values_[k].fields);
}

// The parse loop keeps the current state in a local as well as on the
// stack: a generation step is a call the compiler cannot see into, after
// which it would otherwise load the state back from memory.
int Parser::yyparse() {
  if (!tree_) return parse<parse_mode::script, false>();
  int result = textbook_                  ? parse<parse_mode::tree, true>()
               : script_.dialect.plain_sql ? parse<parse_mode::tree, false>()
                                           : parse<parse_mode::script_and_tree, false>();
  // A tree that others read holds this statement's nodes alone; the tree
  // of the checks keeps the rest for the next statement.
  if (tree_ != &own_tree_) tree_->nodes.resize(nodes_);
  return result;
}

// One parse; the mode says whether the operator tree is built, and whether
// the generation steps run (a loop for each, so that the script's loop
// does not look for a tree at every step); textbook: the statement is in
// the textbook notation, whose start token the parse shifts before the
// statement's first token, and whose SQL is written from the tree alone.
template <Parser::parse_mode mode, bool textbook>
int Parser::parse() {
  constexpr bool with_tree = mode != parse_mode::script, with_steps = mode != parse_mode::tree;
  auto next_token = [this] { return textbook ? scanner_.textbook_lex() : scanner_.yylex(); };
  int lookahead = empty_lookahead;
  empty_stack();  // what the last statement left
  script_.failure.clear();
  if constexpr (with_tree) {
    tree_->root = -1;
    nodes_ = 0;
    tokens_.clear();
    comparisons_.clear();
    items_.clear();
    list_starts_.clear();
  }
  // The text kept for the checks alone is dropped when it has grown: each
  // drop moves what follows, so one per statement would cost a copy each.
  if (drops_text_ && scanner_.yyin.kept_text_size() > kept_capacity)
    scanner_.yyin.take_text(scanner_.yyin.consumed_offset(), scanner_.yyin.consumed_offset());
  int state = 0;
  if (!push(state)) return abandon(report::kind::stack_overflow, lookahead);
  lookahead = next_token();
  int symbol = symbol_of(lookahead);
  scanner_.yyin.mark_statement_start();
  if constexpr (textbook) {
    state = tables.action[0][symbol_of(TEXTBOOK)];
    if (!push(state)) return abandon(report::kind::stack_overflow, lookahead);
    std::uint64_t at = scanner_.yyin.token_offset();
    tree_entry& entry = tree_entries_[depth_ - 1];
    entry.at = {at, at};
    entry.node = entry.part = -1;
    entry.token = TEXTBOOK;
  }
  // A statement of SQL gets a hint of its own, should it fail.
  starts_like_sql_ = lookahead == IDENT && scanner_.yytext.size() == 6 && is_select(scanner_.yytext);

  for (;;) {
    int rule = tables.default_rule[state];
    if (rule == 0) {  // not a consistent state: the lookahead decides
      if (lookahead == empty_lookahead) {
        lookahead = next_token();
        symbol = symbol_of(lookahead);
      }
      int action = tables.action[state][symbol];
      // A ";" where no statement can end separates a grouping's keys from
      // its aggregates: γ S#; count(*) → N (SP).
      if constexpr (textbook)
        if (action == 0 && lookahead == YYEOF && scanner_.yytext == ";" && tables.action[state][symbol_of(KEYS_END)]) {
          lookahead = KEYS_END;
          symbol = symbol_of(KEYS_END);
          action = tables.action[state][symbol];
        }
      if (action == accept_state) {  // the end marker after a whole statement
        write_findings();
        end_statement();
        statement_ended_ = true;
        return 0;
      }
      if (action > 0) {
        if (!push(action)) return abandon(report::kind::stack_overflow, lookahead);
        state = action;
        // Of a token's value only an identifier's is ever read; the steps
        // that start from another token's value empty it first (where_of,
        // quoted_operand) or replace it whole (the steps of brackets and of
        // the projection list, restriction_of). So only an identifier's
        // entry is set.
        if constexpr (textbook) {
          if (lookahead == IDENT || lookahead == NUMBER || lookahead == QUOTED)
            values_[depth_ - 1].text.clear_with_room(0).assign(scanner_.yytext);
        } else if (with_steps && lookahead == IDENT) {
          set_token_value(values_[depth_ - 1]);
        }
        if constexpr (with_tree) {
          input_span at{scanner_.yyin.token_offset(), scanner_.yyin.consumed_offset()};
          tree_entry& entry = tree_entries_[depth_ - 1];
          entry.at = at;
          entry.node = -1;
          entry.part = -1;
          entry.token = lookahead;
          entry.quoted = false;
          entry.aliased = false;
          if (!textbook && lookahead == IDENT) entry.word.assign(scanner_.yytext);
          if (checks_) tokens_.push_back({token_kind(lookahead), at});
        }
        lookahead = empty_lookahead;
        continue;
      }
      if (action == 0) {
        error_state_ = state;
        return abandon(report::kind::syntax_error, lookahead);
      }
      rule = -action;
    }
    state = reduce<mode>(rule);
    if (state == text_cap_reached) return abandon(report::kind::text_too_long, lookahead);
  }
}

namespace {

// A token as a user knows it, for the list of what could have come.
std::string_view word_for(int symbol) {
  std::string_view name = yytname[symbol];
  if (symbol == YYEOF) return "';'";
  struct {
    std::string_view name, word;
  } constexpr words[] = {
      {"IDENT", "a name"}, {"LBR", "'('"},   {"RBR", "')'"},   {"RBR_COLON", "'):'"}, {"EQ", "'='"},
      {"NE", "'<>'"},      {"LT", "'<'"},    {"LE", "'<='"},   {"GT", "'>'"},         {"GE", "'>='"},
      {"'\\''", "a quote"}, {"','", "','"},
      // the textbook notation's others; its operators are named by their symbols
      {"SUB_OPEN", "'_{'"}, {"KEYS_END", "';'"}, {"NUMBER", "a number"}, {"QUOTED", "a quoted text"},
      {"'}'", "'}'"}, {"'*'", "'*'"},
  };
  for (const auto& w : words)
    if (w.name == name) return w.word;
  return name;  // a keyword: REST, WHERE, UNION, ...
}

// Appends a token of the textbook notation as its table of symbols writes
// it, σ or '⨝'; false for a token the table has not.
bool append_textbook_word(std::string& list, int symbol) {
  for (const notation_symbol& s : notation_symbols())
    if (symbol_of(token_of(s.op)) == symbol) {
      bool quoted = s.op > notation_operator::grouping;  // σ, π, ρ and γ are words
      if (quoted) list += '\'';
      list += s.symbol;
      if (quoted) list += '\'';
      return true;
    }
  return false;
}

}  // namespace

bool Parser::can_take(int state, int symbol) const { return tables.action[state][symbol] != 0; }

// Whether the parse, as its stack stands at a syntax error, would shift the
// symbol after the reductions it calls for. A state that LALR(1) merged
// lists tokens that only its other contexts take; the textbook notation's
// lists of what could have come leave them out by this test.
bool Parser::takes_after_reductions(int symbol) const {
  std::vector<int> stack(states_.begin(), states_.begin() + static_cast<std::ptrdiff_t>(depth_));
  while (!stack.empty()) {
    int state = stack.back();
    int rule = tables.default_rule[state];
    if (rule == 0) {
      int action = tables.action[state][symbol];
      if (action >= 0) return action > 0;
      rule = -action;
    }
    stack.resize(stack.size() - static_cast<std::size_t>(yyr2[rule]));
    if (stack.empty()) return false;
    stack.push_back(tables.next[stack.back()][yyr1[rule] - ntokens]);
  }
  return false;
}

// What the state can take, in words: "a name, '(' or REST".
std::string Parser::expected_words(int state) const {
  int symbols[ntokens];
  std::size_t n = 0;
  for (int symbol = 0; symbol < ntokens; ++symbol)
    if (symbol != yytranslate[YYerror] && symbol != yytranslate[YYUNDEF] && symbol != yytranslate[TEXTBOOK] &&
        tables.action[state][symbol] != 0 && (!textbook_ || takes_after_reductions(symbol)))
      symbols[n++] = symbol;
  std::string list;
  for (std::size_t k = 0; k < n; ++k) {
    if (k > 0) list += k + 1 == n ? " or " : ", ";
    if (!textbook_ || !append_textbook_word(list, symbols[k])) list += word_for(symbols[k]);
  }
  return list;
}

void Parser::read_textbook() {
  textbook_ = true;
  scanner_.read_textbook(true);
  if (!tree_) tree_ = &own_tree_;
}

void Parser::check_against(const schema& tables) {
  checks_.emplace(tables, diagnostics_, script_.dialect.plain_sql);
  Input& in = scanner_.yyin;
  statement_.start = [&in] { return in.statement_start(); };
  statement_.line_at = [&in](std::uint64_t offset) { return in.line_at(offset); };
  script_.names_checked = true;
  writer_.use_tables(tables);
  if (!tree_) tree_ = &own_tree_;
  if (!scanner_.yyin.keeping_text()) {
    scanner_.yyin.keep_text();
    drops_text_ = true;
  }
}

// The statement's names against the tables, once its tree is whole and
// before its step prints it. The rest of a broken statement, which the
// default dialect reads as a statement of its own, is none the user wrote,
// and is not checked.
void Parser::check_names() {
  if (broken_) return;
  Input& in = scanner_.yyin;
  statement_.text = in.kept_text_view(in.statement_offset(), in.consumed_offset());
  statement_.textbook = textbook_;
  statement_.offset = in.statement_offset();
  statement_.tokens = tokens_;
  std::string error = checks_->check({tree_->nodes.data(), nodes_}, statement_);
  if (!error.empty() && script_.dialect.plain_sql && script_.failure.empty()) script_.failure = "ERROR: " + error;
}

// A plain dialect's statement, as the SQL writer writes it from the tree,
// or the comment that says why it is no query.
void Parser::write_plain_statement() {
  if (script_.failure.empty() && tree_->root >= 0) {
    const written_sql& written = writer_.write(*tree_);
    script_.failure = written.failure;
    for (const written_sql::finding& f : written.findings) script_.findings.push_back({f.error, f.message});
    if (script_.failure.empty() && written.sql.empty()) return;  // an assignment: no query
    if (script_.failure.empty()) {
      if (script_.statement_sql) *script_.statement_sql = written.sql;
      script_.out.put('\n');
      script_.out.write(written.sql);
      script_.out.write(";\n\n");
      return;
    }
  }
  script_.out.write("/* ");
  script_.out.write(script_.failure);
  script_.out.write(" */\n");
}

}  // namespace relsql
