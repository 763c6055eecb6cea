// relsql's module for the browser page, through embind: the script of a
// text as the command line writes it, the statements' values as
// --format=json writes them, each in a dialect and a notation, the query
// that lists a database's tables for the checks, which words are keywords
// in a notation, for the editor's colours, and the textbook notation's
// symbols, for the page's buttons and its help. The page's relsql.js calls
// it.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <string>
#include <string_view>

#include "check/database_tables.h"
#include "output/output.h"
#include "parser/translate.h"
#include "scanner/input.h"
#include "scanner/scanner.h"
#include "sqlgen/dialect.h"
#include "text/lexical.h"
#include "text/notation.h"
#include "text/symbols.h"

namespace {

using emscripten::val;

// The tables of rows of tables_query, as sql.js gives them ([[table,
// column, type, create statement, never NULL, place in the primary key,
// place in a unique key], ...]).
relsql::schema schema_of(const val& rows) {
  relsql::schema tables;
  auto count = rows["length"].as<unsigned>();
  for (unsigned k = 0; k < count; ++k) {
    val row = rows[k];
    if (row[6].isNull())
      relsql::add_table_column(tables, row[0].as<std::string>(), row[1].as<std::string>(), row[2].as<std::string>(),
                               row[3].as<std::string>(), row[4].as<int>() == 1, row[5].as<int>());
    else
      relsql::add_unique_key_column(tables, row[0].as<std::string>(), row[1].as<std::string>(), row[6].as<int>() == 0);
  }
  return tables;
}

// How a text is translated: dialect, notation, and the tables to check
// against when rows are given (null or undefined for none); no
// diagnostics, which the page reads from the statements' values.
struct request {
  request(const std::string& dialect, const std::string& notation, const val& rows) {
    how.dialect = relsql::find_dialect(dialect);
    how.textbook = notation == "textbook";
    how.quiet = true;
    if (!rows.isNull() && !rows.isUndefined()) {
      tables = schema_of(rows);
      how.tables = &tables;
    }
  }
  relsql::schema tables;
  relsql::translation how;
};

bool is_dialect(const std::string& name) { return relsql::find_dialect(name) != nullptr; }

bool is_notation(const std::string& name) { return relsql::is_notation(name); }

// The script as bytes (a Uint8Array): a text may hold bytes that are no
// UTF-8, and the script copies them.
val script(const std::string& text, const std::string& dialect, const std::string& notation, const val& rows) {
  request r(dialect, notation, rows);
  std::string sql, diagnostics;
  {
    relsql::Input in(text);
    relsql::Output out(sql), errors(diagnostics);
    relsql::translate(in, out, errors, r.how);
  }
  return val::global("Uint8Array").new_(emscripten::typed_memory_view(sql.size(), sql.data()));
}

// The statements' objects, a line each (JSON Lines).
std::string statements(const std::string& text, const std::string& dialect, const std::string& notation,
                       const val& rows) {
  request r(dialect, notation, rows);
  std::string lines, diagnostics;
  {
    relsql::translator t =
        relsql::translator::of_text(text, {.dialect = dialect, .notation = notation, .tables = r.how.tables});
    relsql::Output out(lines), errors(diagnostics);
    relsql::translate_json(t, out, errors, r.how);
  }
  return lines;
}

// Whether the textbook notation reads a word as one of its operators: a
// word of an operator's ASCII form ("natural join"), in any case.
bool is_textbook_word(const std::string& word) {
  for (const relsql::notation_symbol& s : relsql::notation_symbols())
    for (std::string_view rest = s.ascii; !rest.empty();) {
      std::size_t blank = rest.find(' ');
      if (relsql::same_name_but_case(rest.substr(0, blank), word)) return true;
      rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
    }
  return false;
}

bool is_keyword(const std::string& word, const std::string& notation) {
  if (notation == "textbook") return is_textbook_word(word);
  return relsql::keyword_or_identifier(word) != relsql::grammar::IDENT;
}

// The textbook notation's symbols, in the order of the page's buttons:
// [{symbol, backslash, ascii, meaning, also}, ...].
val symbols() {
  val all = val::array();
  for (const relsql::notation_symbol& s : relsql::notation_symbols()) {
    val one = val::object();
    one.set("symbol", std::string(s.symbol));
    one.set("backslash", std::string(s.backslash));
    one.set("ascii", std::string(s.ascii));
    one.set("meaning", std::string(s.meaning));
    one.set("also", std::string(s.also));
    all.call<void>("push", one);
  }
  return all;
}

std::string tables_query() { return std::string(relsql::tables_query); }

}  // namespace

EMSCRIPTEN_BINDINGS(relsql) {
  emscripten::function("isDialect", &is_dialect);
  emscripten::function("isNotation", &is_notation);
  emscripten::function("symbols", &symbols);
  emscripten::function("script", &script);
  emscripten::function("statements", &statements);
  emscripten::function("tablesQuery", &tables_query);
  emscripten::function("isKeyword", &is_keyword);
}
