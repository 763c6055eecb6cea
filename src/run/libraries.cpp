#include "run/libraries.h"

#include <dlfcn.h>

namespace relsql {

void* open_library(const char* name, std::string& error) {
  void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (!handle) error = std::string("relsql: cannot load ") + name + ": " + dlerror() + "\n";
  return handle;
}

void* find_symbol(void* handle, const char* name, std::string& error) {
  void* symbol = dlsym(handle, name);
  if (!symbol) error = std::string("relsql: the library has no ") + name + "\n";
  return symbol;
}

#define RELSQL_BIND(f) &&bind(handle, library.f, #f, error)

const sqlite_library* load_sqlite(std::string& error) {
  static sqlite_library library;
  static bool loaded = false;
  if (!loaded) {
    void* handle = open_library("libsqlite3.so.0", error);
    loaded = handle RELSQL_SQLITE_FUNCTIONS(RELSQL_BIND);
  }
  return loaded ? &library : nullptr;
}

const edit_library* load_edit(std::string& error) {
  static edit_library library;
  static bool loaded = false;
  if (!loaded) {
    void* handle = open_library("libedit.so.2", error);
    loaded = handle RELSQL_EDIT_FUNCTIONS(RELSQL_BIND);
  }
  return loaded ? &library : nullptr;
}

#undef RELSQL_BIND

}  // namespace relsql
