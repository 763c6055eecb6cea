// --run and --schema on a PostgreSQL server, through libpq: the URL or
// "KEYWORD=VALUE" string handed to libpq whole, so that its environment
// (PGHOST, PGUSER, PGPASSWORD, PGSSLMODE, PGSERVICE, ...) and ~/.pgpass
// work as in psql; each query in a read-only transaction, its rows taken one
// by one in libpq's single-row mode.
#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "run/catalog.h"
#include "run/database.h"
#include "run/server.h"
#include "run/server_libraries.h"

namespace relsql::server_detail {

namespace {

const pq_library* pq = nullptr;  // loaded by connect_postgresql

// libpq's message on one line: its lines, without the tabs that indent
// some, joined with "; ", each only once (libpq tries SSL first, then
// without, and may give the same line for each).
std::string one_line(std::string_view message) {
  std::string out;
  std::vector<std::string_view> seen;
  for (std::size_t start = 0; start < message.size();) {
    std::size_t end = std::min(message.find('\n', start), message.size());
    std::string_view line = message.substr(start, end - start);
    start = end + 1;
    while (line.starts_with('\t')) line.remove_prefix(1);
    if (line.empty() || std::find(seen.begin(), seen.end(), line) != seen.end()) continue;
    seen.push_back(line);
    out.append(out.empty() ? "" : "; ").append(line);
  }
  return out;
}

// What to do about a connection libpq could not make.
std::string_view hint_for(std::string_view message) {
  if (has(message, "password authentication failed"))
    return "the user or the password is wrong: check the URL's USER:PASSWORD@, PGUSER, PGPASSWORD or ~/.pgpass";
  if (has(message, "no password supplied"))
    return "the server wants a password: give it in the URL, PGPASSWORD or ~/.pgpass (at a terminal relsql asks "
           "for it)";
  if (has(message, "role \"") && has(message, "does not exist"))
    return "no such user on the server: check the URL's USER@ or PGUSER";
  if (has(message, "database \"") && has(message, "does not exist"))
    return "no such database on the server: check the URL's /DATABASE or PGDATABASE (psql -l lists them)";
  if (has(message, "no encryption"))
    return "the server takes this connection only over SSL: add sslmode=require to the URL (or set "
           "PGSSLMODE=require)";
  if (has(message, "server does not support SSL"))
    return "the server has no SSL: drop sslmode=require, or enable SSL on the server";
  if (has(message, "Connection refused") || has(message, "No such file or directory"))
    return "no server answers there: is it running, and on this host and port (the URL's HOST:PORT, PGHOST, "
           "PGPORT)?";
  if (has(message, "could not translate host name")) return "check the URL's host name, or PGHOST";
  return {};
}

std::string connection_error(const std::string& source, std::string_view message) {
  std::string line = masked(source) + ": error: " + one_line(message);
  if (std::string_view hint = hint_for(message); !hint.empty()) line.append("\n").append(masked(source)).append(": note: ").append(hint);
  return line + "\n";
}

// The kind of a value by the type of its column: numbers are shown as
// numbers (the type's object identifiers are fixed in PostgreSQL).
cell::kind_t kind_of_type(Oid type) {
  switch (type) {
    case 20: case 21: case 23: case 26: return cell::integer;  // int8, int2, int4, oid
    case 700: case 701: case 1700: return cell::real;          // float4, float8, numeric
    default: return cell::string;
  }
}

// The current schema's tables and views, as the search_path shows them:
// a name hidden by one earlier in the path is left out.
constexpr const char* tables_query =
    "SELECT c.relname, a.attname, pg_catalog.format_type(a.atttypid, a.atttypmod), a.attnotnull "
    "FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
    "JOIN pg_catalog.pg_attribute a ON a.attrelid = c.oid "
    "WHERE c.relkind IN ('r', 'v', 'm', 'p', 'f') AND a.attnum > 0 AND NOT a.attisdropped "
    "AND n.nspname NOT IN ('pg_catalog', 'information_schema') AND pg_catalog.pg_table_is_visible(c.oid) "
    "ORDER BY lower(c.relname), c.relname, a.attnum";

// Whether a name of the catalog is found only in quotes: PostgreSQL folds
// a name written without them to lower case.
bool only_in_quotes(std::string_view name) {
  for (char c : name)
    if (c >= 'A' && c <= 'Z') return true;
  return false;
}

class Postgresql final : public Server {
 public:
  Postgresql(PGconn* connection, const server_settings& settings) : conn_(connection), settings_(settings) {}
  ~Postgresql() override {
    pq->PQfreeCancel(cancel_.exchange(nullptr));
    pq->PQfinish(conn_);
  }
  Postgresql(const Postgresql&) = delete;
  Postgresql& operator=(const Postgresql&) = delete;

  // The session's settings: the statement time limit and UTF-8, which the
  // results are written in.
  bool prepare(std::string& error) {
    std::string setup = "SET statement_timeout = " +
                        std::to_string(static_cast<long long>(settings_.timeout_seconds * 1000)) +
                        "; SET client_encoding = 'UTF8'";
    if (!command(setup.c_str(), error)) return false;
    pq->PQfreeCancel(cancel_.exchange(pq->PQgetCancel(conn_)));
    return true;
  }

  bool tables(schema& s, std::string& error) override {
    PGresult* r = pq->PQexec(conn_, tables_query);
    bool read = pq->PQresultStatus(r) == PGRES_TUPLES_OK;
    if (!read) error = message_of(r);
    for (int k = 0; read && k < pq->PQntuples(r); ++k) {
      std::string_view table = pq->PQgetvalue(r, k, 0), column = pq->PQgetvalue(r, k, 1);
      add_column(s, table, only_in_quotes(table), column, only_in_quotes(column), pq->PQgetvalue(r, k, 2),
                 std::string_view(pq->PQgetvalue(r, k, 3)) == "t");
    }
    pq->PQclear(r);
    return read && keys(s, error);
  }

  // The tables' primary and UNIQUE keys, into the tables read already.
  bool keys(schema& s, std::string& error) {
    PGresult* r = pq->PQexec(conn_, catalog::postgresql_keys);
    bool read = pq->PQresultStatus(r) == PGRES_TUPLES_OK;
    if (!read) error = message_of(r);
    for (int k = 0; read && k < pq->PQntuples(r); ++k) {
      bool first = k == 0 || std::string_view(pq->PQgetvalue(r, k, 0)) != pq->PQgetvalue(r, k - 1, 0) ||
                   std::string_view(pq->PQgetvalue(r, k, 1)) != pq->PQgetvalue(r, k - 1, 1);
      add_key_column(s, pq->PQgetvalue(r, k, 3), pq->PQgetvalue(r, k, 4), pq->PQgetvalue(r, k, 5), first);
    }
    pq->PQclear(r);
    return read;
  }

  bool query(std::string_view sql, result_sink& sink, std::string& error) override {
    if (lost_ && !reconnect(error)) return false;
    bool ran = command("START TRANSACTION READ ONLY", error) && stream(std::string(sql), sink, error);
    if (pq->PQstatus(conn_) == CONNECTION_BAD) {
      lost_ = true;
      error = "the connection to the server was lost (" + error + "); the next statement connects again";
      return false;
    }
    std::string ignored;
    return command(ran ? "COMMIT" : "ROLLBACK", ran ? error : ignored) && ran;
  }

  void interrupt() override {
    char message[256];
    if (PGcancel* c = cancel_.load()) pq->PQcancel(c, message, sizeof message);
  }

  std::string database() const override { return pq->PQdb(conn_); }
  std::string_view engine() const override { return "postgresql"; }

 private:
  // Runs a statement whose result has no rows; false with its message.
  bool command(const char* sql, std::string& error) {
    PGresult* r = pq->PQexec(conn_, sql);
    bool done = pq->PQresultStatus(r) == PGRES_COMMAND_OK;
    if (!done) error = message_of(r);
    pq->PQclear(r);
    return done;
  }

  // The query's rows to sink as they come. The extended protocol takes one
  // statement only.
  bool stream(const std::string& sql, result_sink& sink, std::string& error) {
    if (!pq->PQsendQueryParams(conn_, sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0)) {
      error = one_line(pq->PQerrorMessage(conn_));
      return false;
    }
    pq->PQsetSingleRowMode(conn_);
    bool ran = true, named = false;
    std::vector<cell::kind_t> kinds;
    std::vector<cell> cells;
    while (PGresult* r = pq->PQgetResult(conn_)) {
      ExecStatusType status = pq->PQresultStatus(r);
      if (status == PGRES_SINGLE_TUPLE || status == PGRES_TUPLES_OK) {
        if (!named) {
          name_columns(r, sink, kinds);
          cells.resize(kinds.size());
          named = true;
        }
        for (int row = 0; row < pq->PQntuples(r); ++row) {
          for (int k = 0; k < static_cast<int>(kinds.size()); ++k) {
            std::size_t at = static_cast<std::size_t>(k);
            if (pq->PQgetisnull(r, row, k))
              cells[at] = {cell::null, {}};
            else
              cells[at] = {kinds[at], {pq->PQgetvalue(r, row, k), static_cast<std::size_t>(pq->PQgetlength(r, row, k))}};
          }
          sink.row(cells);
        }
      } else if (ran) {
        error = message_of(r);
        ran = false;
      }
      pq->PQclear(r);
    }
    return ran;
  }

  void name_columns(PGresult* r, result_sink& sink, std::vector<cell::kind_t>& kinds) {
    std::vector<std::string> names;
    for (int k = 0; k < pq->PQnfields(r); ++k) {
      names.emplace_back(pq->PQfname(r, k));
      kinds.push_back(kind_of_type(pq->PQftype(r, k)));
    }
    sink.columns(names);
  }

  // The server's message, with its hint; a time limit's says how to give
  // more time.
  std::string message_of(const PGresult* r) const {
    const char* primary = pq->PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
    std::string text = primary ? primary : one_line(pq->PQresultErrorMessage(r));
    if (text.empty()) text = one_line(pq->PQerrorMessage(conn_));
    if (const char* hint = pq->PQresultErrorField(r, PG_DIAG_MESSAGE_HINT)) text.append(" (").append(hint).append(")");
    if (has(text, "statement timeout"))
      text += "; --timeout=SECONDS allows more than " + seconds_text(settings_.timeout_seconds) + " s";
    return text;
  }

  bool reconnect(std::string& error) {
    pq->PQreset(conn_);
    if (pq->PQstatus(conn_) != CONNECTION_OK) {
      error = "cannot connect to the server again: " + one_line(pq->PQerrorMessage(conn_));
      return false;
    }
    lost_ = false;
    return prepare(error);
  }

  PGconn* conn_;
  server_settings settings_;
  std::atomic<PGcancel*> cancel_{nullptr};  // read by interrupt(), from the signal handler
  bool lost_ = false;
};

PGconn* open(const std::string& source, const std::string& password) {
  const char* keys[] = {"dbname", "password", "fallback_application_name", nullptr};
  const char* values[] = {source.c_str(), password.c_str(), "relsql", nullptr};
  return pq->PQconnectdbParams(keys, values, 1);
}

}  // namespace

std::unique_ptr<Server> connect_postgresql(const std::string& source, const server_settings& settings,
                                           std::string& error) {
  if (!pq && !(pq = load_pq(error))) return nullptr;
  PGconn* connection = open(source, "");
  if (pq->PQstatus(connection) == CONNECTION_BAD && pq->PQconnectionNeedsPassword(connection) &&
      settings.ask_password) {
    std::string prompt = std::string("Password for user ") + pq->PQuser(connection) + ": ";
    pq->PQfinish(connection);
    connection = open(source, ask_password(prompt));
  }
  if (pq->PQstatus(connection) == CONNECTION_BAD) {
    error = connection_error(source, pq->PQerrorMessage(connection));
    pq->PQfinish(connection);
    return nullptr;
  }
  auto server = std::make_unique<Postgresql>(connection, settings);
  std::string message;
  if (!server->prepare(message)) {
    error = masked(source) + ": error: " + message + "\n";
    return nullptr;
  }
  return server;
}

}  // namespace relsql::server_detail
