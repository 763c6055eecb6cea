#include "run/server_libraries.h"

#include "run/libraries.h"

namespace relsql {

#define RELSQL_BIND(f) &&bind(handle, library.f, #f, error)

const pq_library* load_pq(std::string& error) {
  static pq_library library;
  static bool loaded = false;
  if (!loaded) {
    void* handle = open_library("libpq.so.5", error);
    loaded = handle RELSQL_PQ_FUNCTIONS(RELSQL_BIND);
    if (!loaded) error += "relsql: a PostgreSQL server needs its client library: apt-get install libpq5\n";
  }
  return loaded ? &library : nullptr;
}

const mariadb_library* load_mariadb(std::string& error) {
  static mariadb_library library;
  static bool loaded = false;
  if (!loaded) {
    void* handle = open_library("libmariadb.so.3", error);
    loaded = handle RELSQL_MARIADB_FUNCTIONS(RELSQL_BIND);
    if (!loaded) error += "relsql: a MariaDB or MySQL server needs its client library: apt-get install libmariadb3\n";
  }
  return loaded ? &library : nullptr;
}

#undef RELSQL_BIND

}  // namespace relsql
