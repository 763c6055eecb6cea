// --grade: the exercises of the reference file and the answers of an
// answer file, paired. The comment right before a statement may label it:
//   /* 3: suppliers who ship every part (2 points); uses DIVIDEBY; not MINUS */
//   /* Q3 */
// A label is a word with a digit in it ("3", "Q3", "3b"; "Q3" and "3" are
// the same label), ended by ":", ".", ")" or the comment's end; "(N points)"
// in that comment gives the exercise N points, and after the ":", parts
// between ";" that read "uses OPERATOR..." or "not OPERATOR..." are rules
// on the answer's operators.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "relsql/relsql.h"

namespace relsql::grade {

struct operator_rule {
  bool used = true;  // "uses X": must be used; "not X": must not
  tree_node::kind op = tree_node::relation;
  std::string word;  // as the rule writes it
};

// What the comment right before a statement says of it.
struct statement_label {
  std::string label;  // as written; empty for none
  std::string key;    // what pairs it: lower case, leading letters dropped ("q3" -> "3")
  double points = 1;
  std::vector<operator_rule> rules;
};
statement_label label_of(std::string_view comments);

// The statements are translated in each dialect of a list: sql[k] is the
// SQL of dialects[k].
struct exercise {
  statement_label label;
  std::string ra;                // the reference's statement
  std::vector<std::string> sql;  // its SQL in each dialect
};

// An answer as translated: its SQL in each dialect, or the lines of its
// first error in any.
struct answer {
  std::string ra;
  std::vector<std::string> sql;
  std::string error;
  std::vector<tree_node::kind> operators;  // the kinds of its tree's nodes
};

// How a reference or an answer file is translated: for the dialect, its
// names checked against the first SOURCE's tables. (A notation for the
// answers, once relsql has more than one, is a setting of these options.)
translation_options answer_options(const schema& tables, const std::string& dialect, std::string& file_error);

// The reference's statements that are queries, in each of the dialects;
// false with the lines saying why when a statement fails in one or the file
// cannot be read.
bool read_reference(const std::string& path, const schema& tables, const std::vector<std::string>& dialects,
                    std::vector<exercise>& exercises, std::string& error);

// The answers of one file, an entry per exercise (none where it has no
// answer): by label where an answer's label names an exercise, else by
// its place among the file's statements; the first for an exercise counts.
// False with the reason when the file cannot be read.
bool read_answers(const std::string& path, const schema& tables, const std::vector<std::string>& dialects,
                  const std::vector<exercise>& exercises, std::vector<std::optional<answer>>& answers,
                  std::string& error);

// The first rule the answer breaks, as a message; empty when it keeps all.
std::string broken_rule(const exercise& e, const answer& a);

}  // namespace relsql::grade
