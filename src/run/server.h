// Database servers that --run and --schema reach by URL, in place of the
// embedded SQLite: PostgreSQL (and the engines that speak its protocol)
// through libpq, MariaDB and MySQL through MariaDB Connector/C.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "relsql/relsql.h"

namespace relsql {

class result_sink;

// How a server is used: each statement may run this many seconds (0 for
// no limit), and a password the server asks for is asked at the terminal
// when there is one.
struct server_settings {
  double timeout_seconds = 10;
  bool ask_password = false;
};

// The kind of server a SOURCE names: none (a file for SQLite),
// postgresql (postgresql:// or postgres://, or libpq's "host=... dbname=..."
// form), or mariadb (mariadb:// or mysql://).
enum class server_kind { none, postgresql, mariadb };
server_kind kind_of_source(std::string_view source);

// The dialect relsql writes for a server of that kind: postgresql, mysql.
std::string_view dialect_of(server_kind kind);

// SOURCE as it may be shown: any password in it replaced by "***".
std::string masked(std::string_view source);

// A connection to a server.
class Server {
 public:
  virtual ~Server() = default;
  // The tables and views of the current schema (PostgreSQL: those the
  // search_path shows) or database, with their columns and types.
  virtual bool tables(schema& s, std::string& error) = 0;
  // Runs one query in a read-only transaction, its rows to sink one by one
  // as they come; false with the server's message in error.
  virtual bool query(std::string_view sql, result_sink& sink, std::string& error) = 0;
  // Asks the server to stop the query running; callable from a signal
  // handler.
  virtual void interrupt() = 0;
  // The database connected to, for the shell's prompt.
  virtual std::string database() const = 0;
  // "postgresql" or "mariadb", before the server's messages.
  virtual std::string_view engine() const = 0;
};

// A connection to the server of SOURCE; nothing when there is none, and
// then error holds the lines to show, which say what to do.
std::unique_ptr<Server> connect_server(const std::string& source, const server_settings& settings,
                                       std::string& error);

// Shared by the two kinds of server.
namespace server_detail {
std::unique_ptr<Server> connect_postgresql(const std::string& source, const server_settings& settings,
                                           std::string& error);
std::unique_ptr<Server> connect_mariadb(const std::string& source, const server_settings& settings,
                                        std::string& error);
// The password typed at the terminal, without echo, after the prompt;
// nothing when there is no terminal or nothing was typed.
std::string ask_password(const std::string& prompt);
// Whether a server's message holds that part, which tells what went wrong.
inline bool has(std::string_view message, std::string_view part) {
  return message.find(part) != std::string_view::npos;
}
// A number of seconds as a person writes it: 10, 0.5.
std::string seconds_text(double seconds);
// Adds a column of a table read from a server's catalog; tables come in
// order, their columns in order. quoted: a table's or column's name that
// only quotes reach where the dialect folds unquoted names.
void add_column(schema& s, std::string_view table, bool table_quoted, std::string_view column, bool column_quoted,
                std::string_view declared, bool not_null);
// Adds a column of a primary key or a UNIQUE one (kind 'p' or 'u' of a row
// of catalog.h; a foreign key adds nothing) to the table of that name read
// already: first for the first column of a key.
void add_key_column(schema& s, std::string_view table, std::string_view kind, std::string_view column, bool first);
}  // namespace server_detail

}  // namespace relsql
