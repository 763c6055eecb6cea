// The client libraries of the database servers --run and --schema reach by
// URL: libpq for PostgreSQL and MariaDB Connector/C for MariaDB and MySQL,
// loaded with dlopen on the first connection, as SQLite is, so that relsql
// needs neither until a URL names a server. Each is a table of the
// functions relsql calls, named as in C.
#pragma once

#include <libpq-fe.h>
#include <mysql.h>

#include <string>

namespace relsql {

#define RELSQL_PQ_FUNCTIONS(X)                                                                             \
  X(PQconnectdbParams) X(PQstatus) X(PQerrorMessage) X(PQfinish) X(PQconnectionNeedsPassword) X(PQreset)   \
  X(PQgetCancel) X(PQfreeCancel) X(PQcancel) X(PQexec) X(PQresultStatus) X(PQresultErrorMessage)           \
  X(PQresultErrorField) X(PQclear) X(PQsendQueryParams) X(PQsetSingleRowMode) X(PQgetResult) X(PQnfields)  \
  X(PQntuples) X(PQfname) X(PQftype) X(PQgetvalue) X(PQgetlength) X(PQgetisnull) X(PQdb) X(PQuser)

#define RELSQL_MARIADB_FUNCTIONS(X)                                                                        \
  X(mysql_init) X(mysql_options) X(mysql_real_connect) X(mysql_close) X(mysql_error) X(mysql_errno)         \
  X(mysql_real_query) X(mysql_use_result) X(mysql_store_result) X(mysql_fetch_row) X(mysql_fetch_lengths)  \
  X(mysql_num_fields) X(mysql_fetch_fields) X(mysql_free_result) X(mysql_thread_id)

struct pq_library {
#define RELSQL_POINTER(f) decltype(&::f) f;
  RELSQL_PQ_FUNCTIONS(RELSQL_POINTER)
};
struct mariadb_library {
  RELSQL_MARIADB_FUNCTIONS(RELSQL_POINTER)
#undef RELSQL_POINTER
};

// The library, loaded on the first call; nothing when it cannot be loaded,
// and then error says why and which Debian package brings it.
const pq_library* load_pq(std::string& error);
const mariadb_library* load_mariadb(std::string& error);

}  // namespace relsql
