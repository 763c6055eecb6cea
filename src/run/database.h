// The database that --run executes the statements on: the embedded SQLite,
// or a server named by URL (run/server.h).
#pragma once

#include <chrono>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "relsql/relsql.h"
#include "run/server.h"

struct sqlite3;

namespace relsql {

// One value of a result row, as text; numbers are right-aligned in a table
// and written as numbers in JSON.
struct cell {
  enum kind_t { null, integer, real, string } kind;
  std::string_view text;
};

// What receives a result: its column names, then its rows one by one.
class result_sink {
 public:
  virtual ~result_sink() = default;
  virtual void columns(std::span<const std::string> names) = 0;
  virtual void row(std::span<const cell> cells) = 0;
};

// The bytes of a file into content; false, with errno set, when it cannot
// be read.
bool read_file(const std::string& path, std::string& content);

class Database {
 public:
  // Opens SOURCE: an SQL script (a name ending in ".sql", in any case), run into a fresh
  // in-memory database, or a database file, opened read-only. Both in
  // defensive mode, with extension loading off and the schema untrusted.
  // On failure returns nothing and sets error to a line for standard error:
  // "SOURCE:LINE: error: MESSAGE" for a script.
  // A SOURCE that names a server (kind_of_source) is connected to, with
  // settings.
  static std::unique_ptr<Database> open(const std::string& source, std::string& error,
                                        const server_settings& settings = {});
  // A fresh, writable in-memory database made by an SQL script (for
  // --grade's random databases and their copies); on failure nothing, with
  // the line and message of the statement that failed in error.
  static std::unique_ptr<Database> of_script(const std::string& script, std::string& error);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // The tables and views of the database with their columns, for the
  // checks of the statements' names.
  // False with SQLite's message in error when they cannot be read.
  bool tables(schema& s, std::string& error);
  // Runs one query, its rows to sink; false with SQLite's message in error
  // when SQLite refuses or stops it.
  bool query(std::string_view sql, result_sink& sink, std::string& error);
  // Stops the query running, if any; callable from a signal handler.
  void interrupt();
  // Makes every query stop as soon as flag is set, even one that starts
  // after it was set (which interrupt() cannot reach).
  void stop_when(const volatile int& flag);
  // Makes every query stop once the clock passes deadline, read as each
  // query runs (in place of stop_when: SQLite keeps one such handler).
  void stop_at(const std::chrono::steady_clock::time_point& deadline);
  // What names the engine before its messages: sqlite, postgresql, mariadb.
  std::string_view engine() const;
  // The server's database, for the shell's prompt; empty for SQLite.
  std::string server_database() const;

 private:
  explicit Database(sqlite3* db) : db_(db) {}
  explicit Database(std::unique_ptr<Server> server) : db_(nullptr), server_(std::move(server)) {}
  sqlite3* db_;
  std::unique_ptr<Server> server_;  // in place of db_
};

}  // namespace relsql
