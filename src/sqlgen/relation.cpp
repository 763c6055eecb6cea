// Relation references, aliases and brackets.
#include "sqlgen/productions.h"

namespace relsql {

// 3  rel : relation_ref
// A bare reference is a FROM item, not yet a query.
void rel_3(rel_expr& out) {
  out.is_query = false;
  out.opaque = true;
  out.kind = reference;
  out.text.enclose(" ", " ");
}

// 6  rel : bracketed
// Whatever the brackets hold, even a bare name, counts as a query from here
// on; but in plain SQL a bare name loses its brackets (36) and stays a name.
void rel_6(rel_expr& out, sql_script& script) {
  if (script.dialect.plain_sql && out.kind == reference) return;
  out.is_query = true;
  out.opaque = true;
  out.kind = other;
}

// 9  relation_ref : IDENT
// A relation's fields are not known.
void relation_ref_9(rel_expr& out, sql_script& script) {
  out.fields.clear();
  write_as_name(out.text, script.dialect, name_place::name);
}

// 10  relation_ref : IDENT IDENT
void relation_ref_10(rel_expr& out, rel_expr& alias, sql_script& script) {
  relation_ref_9(out, script);
  write_as_name(alias.text, script.dialect, name_place::alias);
  out.text.append(" ", alias.text);
}

// 35  bracketed : bracketed IDENT
// The alias joins the text only; from_part stays without it.
void bracketed_35(rel_expr& out, rel_expr& alias, sql_script& script) {
  write_as_name(alias.text, script.dialect, name_place::alias);
  out.text.append(" ", alias.text);
}

// 36  bracketed : LBR rel RBR
// from_part stays the inner expression's.
void bracketed_36(rel_expr& out, rel_expr& inner, sql_script& script) {
  take(out, inner);
  if (script.dialect.plain_sql && out.kind == reference) return;  // (S) is S
  constexpr std::string_view opening = "( ";
  out.text.enclose(opening, " )");
  out.from_part.begin += opening.size();
  out.from_part.end += opening.size();
}

// 38  bracketed : LBR setexpr RBR
void bracketed_38(rel_expr& out, rel_expr& inner) {
  take(out, inner);
  out.kind = other;
  write_product_text(out);
  out.text.enclose("( ", " )");
  out.from_part = {.end = out.text.size()};
}

}  // namespace relsql
