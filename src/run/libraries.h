// SQLite and libedit, loaded with dlopen when --run needs them, so that a
// translation does not pay for loading and relocating them at start-up.
// Each library is a table of the functions relsql calls, named as in C.
#pragma once

#include <histedit.h>
#include <sqlite3.h>

#include <string>

namespace relsql {

#define RELSQL_SQLITE_FUNCTIONS(X)                                                                        \
  X(sqlite3_open_v2) X(sqlite3_close) X(sqlite3_errmsg) X(sqlite3_errstr) X(sqlite3_error_offset)         \
  X(sqlite3_db_config) X(sqlite3_prepare_v2) X(sqlite3_step) X(sqlite3_finalize) X(sqlite3_interrupt)     \
  X(sqlite3_column_count) X(sqlite3_column_name) X(sqlite3_column_type) X(sqlite3_column_text)            \
  X(sqlite3_column_bytes) X(sqlite3_progress_handler)

#define RELSQL_EDIT_FUNCTIONS(X)                                                                          \
  X(el_init) X(el_end) X(el_set) X(el_wset) X(el_get) X(el_gets) X(el_source) X(el_line) X(el_insertstr) X(el_deletestr)          \
  X(history_init) X(history_end) X(history)

struct sqlite_library {
#define RELSQL_POINTER(f) decltype(&::f) f;
  RELSQL_SQLITE_FUNCTIONS(RELSQL_POINTER)
};
struct edit_library {
  RELSQL_EDIT_FUNCTIONS(RELSQL_POINTER)
#undef RELSQL_POINTER
};

// The library, loaded on the first call; nothing when it cannot be loaded,
// and then error says why.
const sqlite_library* load_sqlite(std::string& error);
const edit_library* load_edit(std::string& error);

// What the loaders of the libraries are made of (here and in
// server_libraries.cpp): the library of that name opened, and a table's
// pointer filled from the library's symbol of the same name; nothing, or
// false, with error saying why.
void* open_library(const char* name, std::string& error);
void* find_symbol(void* handle, const char* name, std::string& error);
template <class Function>
bool bind(void* handle, Function& f, const char* name, std::string& error) {
  f = reinterpret_cast<Function>(find_symbol(handle, name, error));
  return f != nullptr;
}

// The table of a library, the library opened by name and the table bound by
// bind_all(handle, table) on the first call that succeeds; nothing, with
// error saying why, while it cannot be.
template <class Library, class BindAll>
const Library* load_once(const char* name, std::string& error, BindAll bind_all) {
  static Library library;
  static bool loaded = false;
  if (!loaded) {
    void* handle = open_library(name, error);
    loaded = handle && bind_all(handle, library);
  }
  return loaded ? &library : nullptr;
}

// bind_all's body for the functions of a list: each bound in turn, until one
// is missing.
#define RELSQL_BIND(f) &&bind(handle, library.f, #f, error)
#define RELSQL_BIND_ALL(FUNCTIONS) \
  [&error](void* handle, auto& library) { return true FUNCTIONS(RELSQL_BIND); }

}  // namespace relsql
