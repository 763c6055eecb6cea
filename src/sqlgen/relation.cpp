// Relation references, aliases and brackets.
#include "sqlgen/steps.h"

namespace relsql {

// rel : relation_ref
// A bare reference is a FROM item, not yet a query.
void rel_of_reference(rel_expr& out) {
  out.is_query = false;
  out.opaque = true;
  out.kind = reference;
  out.text.enclose(" ", " ");
}

// rel : bracketed
// Whatever the brackets hold, even a bare name, counts as a query from here
// on. A projection stays one for a division, which reads its select list.
void rel_of_brackets(rel_expr& out, sql_script&) {
  out.is_query = true;
  out.opaque = true;
  out.kind = out.kind == projection || out.kind == bracketed_projection ? bracketed_projection : other;
}

// relation_ref : IDENT
// A relation's fields are not known.
void relation_named(rel_expr& out, sql_script&) { out.fields.clear(); }

// relation_ref : IDENT IDENT
void relation_aliased(rel_expr& out, rel_expr& alias, sql_script& script) {
  relation_named(out, script);
  out.text.append(" ", alias.text);
}

// bracketed : bracketed IDENT
// The alias joins the text only; from_part stays without it. Two aliases
// after one bracket are both written.
void brackets_aliased(rel_expr& out, rel_expr& alias, sql_script&) { out.text.append(" ", alias.text); }

// bracketed : LBR rel RBR
// from_part stays the inner expression's.
void brackets_of_rel(rel_expr& out, rel_expr& inner, sql_script&) {
  take(out, inner);
  constexpr std::string_view opening = "( ";
  out.text.enclose(opening, " )");
  out.from_part.begin += opening.size();
  out.from_part.end += opening.size();
}

// bracketed : LBR setexpr RBR
void brackets_of_set(rel_expr& out, rel_expr& inner, sql_script&) {
  take(out, inner);
  out.kind = other;
  write_product_text(out);
  out.text.enclose("( ", " )");
  out.from_part = {.end = out.text.size()};
}

}  // namespace relsql
