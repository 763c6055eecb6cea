#include "run/libraries.h"

#include <dlfcn.h>

namespace relsql {

void* open_library(const char* name, std::string& error) {
  // RTLD_NOW makes unresolved symbols fail here, not in a later call.
  void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (!handle) error = std::string("relsql: cannot load ") + name + ": " + dlerror() + "\n";
  return handle;
}

void* find_symbol(void* handle, const char* name, std::string& error) {
  void* symbol = dlsym(handle, name);
  if (!symbol) error = std::string("relsql: the library has no ") + name + "\n";
  return symbol;
}

const sqlite_library* load_sqlite(std::string& error) {
  return load_once<sqlite_library>("libsqlite3.so.0", error, RELSQL_BIND_ALL(RELSQL_SQLITE_FUNCTIONS));
}

const edit_library* load_edit(std::string& error) {
  return load_once<edit_library>("libedit.so.2", error, RELSQL_BIND_ALL(RELSQL_EDIT_FUNCTIONS));
}

}  // namespace relsql
