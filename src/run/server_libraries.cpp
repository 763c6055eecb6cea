/*
 * Loads libpq or MariaDB Connector/C by its shared library's name and binds the functions its
 * macro lists; on failure a loader appends the package to install to error and returns null.
 */
#include "run/server_libraries.h"

#include "run/libraries.h"

namespace relsql {

const pq_library* load_pq(std::string& error) {
  const pq_library* library = load_once<pq_library>("libpq.so.5", error, RELSQL_BIND_ALL(RELSQL_PQ_FUNCTIONS));
  if (!library) error += "relsql: a PostgreSQL server needs its client library: apt-get install libpq5\n";
  return library;
}

const mariadb_library* load_mariadb(std::string& error) {
  const mariadb_library* library =
      load_once<mariadb_library>("libmariadb.so.3", error, RELSQL_BIND_ALL(RELSQL_MARIADB_FUNCTIONS));
  if (!library) error += "relsql: a MariaDB or MySQL server needs its client library: apt-get install libmariadb3\n";
  return library;
}

}  // namespace relsql
