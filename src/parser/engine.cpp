#include "parser/engine.h"

#include <algorithm>
#include <new>

#include "parser/grammar_tables.h"
#include "parser/yyerror.h"
#include "sqlgen/productions.h"

namespace relsql {

using namespace grammar;

namespace {

// bison numbers its rules from 1 (its own start rule) in the order of
// grammar.y; this maps them to the production numbers written there.
constexpr int production_of[] = {
    0,  0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18,
    19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 35, 36, 38, 39, 40, 41,
    42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60,
};
static_assert(std::size(production_of) == std::size(yyr1));

constexpr int empty_lookahead = -2;

// Default reductions only in consistent states: a state whose row is not all
// default must read its lookahead, so errors are found at the first token
// that cannot continue a statement.
constexpr bool defaults_only_in_consistent_states() {
  for (std::size_t s = 0; s < std::size(yypact); ++s)
    if (yydefact[s] != 0 && yypact[s] != pact_ninf) return false;
  return true;
}
static_assert(defaults_only_in_consistent_states());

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
struct direct_tables {
  // The rule a consistent state reduces by without reading a token, or 0.
  short default_rule[nstates];
  // Per state and token symbol: > 0 shift to that state, < 0 reduce by that
  // rule, 0 syntax error.
  short action[nstates][ntokens];
  // Per uncovered state and nonterminal: the state to go to.
  short next[nstates][nnonterminals];
};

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
  return t;
}
constexpr direct_tables tables = unpack();

int symbol_of(int token) { return token <= maxutok ? yytranslate[token] : int{YYUNDEF}; }

bool too_long(const rel_expr& v) {
  constexpr std::size_t max = Parser::max_text;
  return text_size(v) > max || from_part_size(v) > max || v.select_list.size() > max || v.cross_from.size() > max;
}

}  // namespace

void Parser::yyerror(std::string_view message) { relsql::yyerror(sql_, message, scanner_.yytext); }

// Capacity 200 at first, then doubling up to max_depth entries; beyond that,
// or when memory runs out, growth is refused.
bool Parser::grow() {
  if (capacity_ >= max_depth) return false;
  std::size_t wanted = capacity_ == 0 ? initial_depth : std::min(2 * capacity_, max_depth);
  try {
    states_.resize(wanted);
    values_.resize(wanted);
  } catch (const std::bad_alloc&) {
    return false;
  }
  capacity_ = wanted;
  return true;
}

// Pushes a state; false when the stacks are full. The entry of its value is
// reused as it is: its texts keep their buffers from one statement to the
// next, and whoever reads the value sets it first (see yyparse).
bool Parser::push(int state) {
  if (depth_ == capacity_ && !grow()) return false;
  states_[depth_++] = state;
  reached_ = std::max(reached_, depth_);
  return true;
}

namespace {

template <class Buffer>
void give_back_if_large(Buffer& b) {
  if (b.capacity() > Parser::kept_capacity) b = Buffer();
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

// Makes v the value of an identifier token: its text and nothing else. The
// text is taken from the scanner's token value, which is not read again
// before the next identifier is written there.
void Parser::set_token_value(rel_expr& v) {
  clear(v);
  v.text.swap(scanner_.yylval.text);
}

// Every entry the last statement reached gives back its large buffers, so
// that what the stack keeps between statements stays small.
void Parser::empty_stack() {
  for (std::size_t k = 0; k < reached_; ++k) give_back_large_buffers(values_[k]);
  depth_ = reached_ = 0;
}

int Parser::abandon(std::string_view message) {
  yyerror(message);
  empty_stack();
  return 1;
}

// Reduces by bison rule `rule` in place: the result starts as $1, so $1's
// entry becomes the result and only the entries above it are popped; the
// goto state then replaces the rule's n states (n >= 1, so this never needs
// room). Returns why the statement must be abandoned, or nullptr.
inline const char* Parser::reduce(int rule) {
  std::size_t n = static_cast<std::size_t>(yyr2[rule]);
  rel_expr* v = values_.data() + depth_ - n - 1;  // v[1] is $1
  generate(production_of[rule], v[1], v);
  if (too_long(v[1])) return "SQL text too long";
  depth_ -= n - 1;
  states_[depth_ - 1] = tables.next[states_[depth_ - 2]][yyr1[rule] - ntokens];
  return nullptr;
}

int Parser::yyparse() {
  int lookahead = empty_lookahead;
  empty_stack();  // what the last statement left
  if (!push(0)) return abandon("yacc stack overflow");

  for (;;) {
    int state = states_[depth_ - 1];
    if (state == statement_state) {  // accepted when the end marker follows
      if (lookahead == empty_lookahead) lookahead = scanner_.yylex();
      if (lookahead == YYEOF) return 0;
    }
    int rule = tables.default_rule[state];
    if (rule == 0) {  // not a consistent state: the lookahead decides
      if (lookahead == empty_lookahead) lookahead = scanner_.yylex();
      int action = tables.action[state][symbol_of(lookahead)];
      if (action > 0) {
        if (!push(action)) return abandon("yacc stack overflow");
        // Of a token's value only an identifier's is ever read; the steps
        // that start from another token's value empty it first (46, 55)
        // or replace it whole (36 to 40, 45). So only an identifier's
        // entry is set.
        if (lookahead == IDENT) set_token_value(values_[depth_ - 1]);
        lookahead = empty_lookahead;
        continue;
      }
      if (action == 0) return abandon("syntax error");
      rule = -action;
    }
    if (const char* failure = reduce(rule)) return abandon(failure);
  }
}

void Parser::generate(int production, rel_expr& out, rel_expr* v) {
  switch (production) {
    case 1: statement_1(out, sql_); break;
    case 2: statement_2(out, sql_); break;
    case 3: rel_3(out); break;
    case 4: rel_4(out); break;
    case 5: rel_5(out); break;
    case 6: rel_6(out); break;
    case 7: rel_7(out, v[2]); break;
    case 8: rel_8(out); break;
    case 10: relation_ref_10(out, v[2]); break;
    case 11: join_expr_11(out, v[2]); break;
    case 12: join_chain_12(out, v[3]); break;
    case 13: join_chain_13(out, v[3]); break;
    case 16: setexpr_16(out, v[3]); break;
    case 17: setexpr_17(out, v[3]); break;
    case 18: setexpr_18(out, v[3]); break;
    case 19: setexpr_19(out, v[3]); break;
    case 20: setexpr_20(out, v[3]); break;
    case 21: setexpr_21(out, v[3]); break;
    case 22: setexpr_22(out, v[3]); break;
    case 23: setexpr_23(out, v[3]); break;
    case 24: setexpr_24(out, v[3]); break;
    case 25: setexpr_25(out, v[3]); break;
    case 26: setexpr_26(out, v[3]); break;
    case 27: setexpr_27(out, v[3]); break;
    case 28: setexpr_28(out, v[3]); break;
    case 29: setexpr_29(out, v[3]); break;
    case 30: setexpr_30(out, v[3]); break;
    case 31: setexpr_31(out, v[3]); break;
    case 32: setexpr_32(out, v[3]); break;
    case 35: bracketed_35(out, v[2]); break;
    case 36: bracketed_36(out, v[2]); break;
    case 38: bracketed_38(out, v[2]); break;
    case 39: bracketed_39(out, v[2], sql_); break;
    case 40: proj_spec_40(out, v[2]); break;
    case 41: projection_41(out, v[2]); break;
    case 42: projection_42(out, v[2]); break;
    case 43: projection_43(out, v[2]); break;
    case 44: projection_44(out, v[2]); break;
    case 45: restriction_45(out, v[3], v[5]); break;
    case 46: where_clause_46(out, v[2]); break;
    case 48: condition_48(out, v[3]); break;
    case 49: comparison_49(out, v[3]); break;
    case 50: comparison_50(out, v[3]); break;
    case 51: comparison_51(out, v[3]); break;
    case 52: comparison_52(out, v[3]); break;
    case 53: comparison_53(out, v[3]); break;
    case 54: comparison_54(out, v[3]); break;
    case 55: operand_55(out, v[2]); break;
    case 57: field_list_57(out); break;
    case 58: field_list_58(out, v[2]); break;
    case 59: field_list_59(out, v[3]); break;
    case 60: field_list_60(out, v[3], v[4]); break;
    default: break;  // 9, 14, 15, 47, 56: the result is $1 as it is
  }
}

}  // namespace relsql
