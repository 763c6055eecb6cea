/*
 * Opens a source as a database and runs queries on it, handing the rows to a sink. A source that
 * names a server is passed to a Server, and the later calls are forwarded to it; otherwise SQLite
 * is loaded once into a shared function table, and either a database file is opened read-only or a
 * script is run into a database in memory. Failures come back as null or false with the text in
 * error. The handle belongs to the Database from the moment it is opened, so early returns close
 * it.
 */
#include "run/database.h"

#include "check/database_tables.h"

#include "run/libraries.h"
#include "text/lexical.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace relsql {

namespace {

const sqlite_library* api = nullptr;  // loaded by Database::open

// The settings of a database whose content relsql does not control: no
// writes to the schema by hand, no extensions, and no functions run on the
// schema's behalf (in views or triggers a database file may bring).
void make_defensive(sqlite3* db) {
  api->sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  api->sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
  api->sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
}

// The start of the statement at p: past blanks and comments.
const char* statement_start(const char* p, const char* end) {
  for (;;) {
    while (p != end && std::isspace(static_cast<unsigned char>(*p))) ++p;
    if (end - p >= 2 && p[0] == '-' && p[1] == '-') {
      p = std::find(p, end, '\n');
    } else if (end - p >= 2 && p[0] == '/' && p[1] == '*') {
      std::string_view rest(p + 2, static_cast<std::size_t>(end - p - 2));
      std::size_t close = rest.find("*/");
      p = close == std::string_view::npos ? end : rest.data() + close + 2;
    } else {
      return p;
    }
  }
}

long line_of(std::string_view text, const char* p) {
  return 1 + static_cast<long>(std::count(text.data(), p, '\n'));
}

// Runs every statement of an SQL script; false with the line of the one
// that failed and SQLite's message.
bool run_script(sqlite3* db, const std::string& script, long& line, std::string& message) {
  const char* p = script.c_str();
  const char* end = p + script.size();
  while (p != end) {
    const char* start = statement_start(p, end);
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    // SQLite compiles the first statement at p and sets tail to the text after it. With nothing
    // but blanks or comments left it succeeds with a null statement, which is then not stepped.
    int rc = api->sqlite3_prepare_v2(db, p, static_cast<int>(end - p), &statement, &tail);
    if (rc == SQLITE_OK && statement) {
      // Rows of a script's own queries are dropped, but stepping to the end is what makes a
      // statement run in full.
      while ((rc = api->sqlite3_step(statement)) == SQLITE_ROW) {
      }
      if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    if (rc != SQLITE_OK) {
      // The offset counts from p, the text given to prepare, and is negative when the error points
      // to no token. Then the line is that of the statement's start, past blanks and comments,
      // rather than of p, which may still be on the previous statement's line.
      int offset = api->sqlite3_error_offset(db);
      line = line_of(script, offset >= 0 ? p + offset : start);
      // Copied before finalize, as SQLite's message may be overwritten by later calls on the
      // connection.
      message = api->sqlite3_errmsg(db);
      api->sqlite3_finalize(statement);
      return false;
    }
    api->sqlite3_finalize(statement);
    // Without progress in tail the loop would compile the same text for ever.
    if (!tail || tail == p) break;
    p = tail;
  }
  return true;
}


}  // namespace

// Appends to content, which keeps what was read before a failure.
bool read_file(const std::string& path, std::string& content) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  char block[1 << 16];
  while (std::size_t n = std::fread(block, 1, sizeof block, file)) content.append(block, n);
  // fread gives 0 both at the end and on an error; ferror tells them apart, and must be asked
  // before the file is closed.
  bool read = !std::ferror(file);
  std::fclose(file);
  return read;
}

namespace {

constexpr std::string_view what_source_is = "SOURCE is an SQL script (NAME.sql) or a database file";

// Whether SOURCE names an SQL script: its extension is .sql, in any case
// (an editor on Windows may write .SQL).
bool is_script(std::string_view source) {
  constexpr std::string_view extension = ".sql";
  // The length is checked first, since a shorter name would make the unsigned subtraction wrap.
  // For "a.SQL" the last four of five characters are compared.
  return source.size() >= extension.size() &&
         same_name_but_case(source.substr(source.size() - extension.size()), extension);
}

// Why SOURCE cannot be opened, said of the file (a missing one, a
// directory) rather than as SQLite's guess at it; nothing when it can be.
std::string unusable_file(const std::string& source) {
  struct stat file;
  if (::stat(source.c_str(), &file) != 0) return "relsql: " + source + ": " + std::strerror(errno) + "\n";
  if (S_ISDIR(file.st_mode))
    return "relsql: " + source + ": " + std::strerror(EISDIR) + "; " + std::string(what_source_is) + "\n";
  return {};
}

}  // namespace

std::unique_ptr<Database> Database::open(const std::string& source, std::string& error,
                                         const server_settings& settings) {
  if (kind_of_source(source) != server_kind::none) {
    std::unique_ptr<Server> server = connect_server(source, settings, error);
    return server ? std::unique_ptr<Database>(new Database(std::move(server))) : nullptr;
  }
  if (!api && !(api = load_sqlite(error))) return nullptr;
  // This also clears error when the file is usable.
  if (error = unusable_file(source); !error.empty()) return nullptr;
  bool script = is_script(source);
  std::string text;
  if (script && !read_file(source, text)) {
    error = "relsql: " + source + ": " + std::strerror(errno) + "\n";
    return nullptr;
  }
  sqlite3* db = nullptr;
  int rc = script ? api->sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr)
                  : api->sqlite3_open_v2(source.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  // SQLite usually gives a handle even when opening fails, and it must be closed too, so it gets
  // its owner before rc is looked at. A null handle means it could not be allocated, and the
  // message then comes from the code alone.
  std::unique_ptr<Database> database(db ? new Database(db) : nullptr);
  if (rc != SQLITE_OK) {
    error = source + ": error: " + (db ? api->sqlite3_errmsg(db) : api->sqlite3_errstr(rc)) + "\n";
    return nullptr;
  }
  // Set before the script or the first read, so that both already run under these settings.
  make_defensive(db);
  long line = 0;
  std::string message;
  if (script && !run_script(db, text, line, message)) {
    error = source + ":" + std::to_string(line) + ": error: " + message + "\n";
    return nullptr;
  }
  // A file that is no database is found only when it is read.
  if (!script && !run_script(db, "SELECT count(*) FROM sqlite_schema", line, message)) {
    error = source + ": error: " + message + "; " + std::string(what_source_is) + "\n";
    return nullptr;
  }
  return database;
}

std::unique_ptr<Database> Database::of_script(const std::string& script, std::string& error) {
  if (!api && !(api = load_sqlite(error))) return nullptr;
  sqlite3* db = nullptr;
  int rc = api->sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr);
  std::unique_ptr<Database> database(db ? new Database(db) : nullptr);
  if (rc != SQLITE_OK) {
    error = db ? api->sqlite3_errmsg(db) : api->sqlite3_errstr(rc);
    return nullptr;
  }
  make_defensive(db);
  long line = 0;
  if (!run_script(db, script, line, error)) {
    error = "line " + std::to_string(line) + ": " + error;
    return nullptr;
  }
  return database;
}

// sqlite3_close refuses while statements are unfinalised, which is why run_script and query
// finalize theirs on their way out.
Database::~Database() {
  if (db_) api->sqlite3_close(db_);
}

void Database::interrupt() {
  if (server_)
    server_->interrupt();
  else
    api->sqlite3_interrupt(db_);
}

std::string_view Database::engine() const { return server_ ? server_->engine() : "sqlite"; }

std::string Database::server_database() const { return server_ ? server_->database() : std::string(); }

// SQLite calls the handler about every 1000 steps of its virtual machine, and a nonzero result
// ends the query as interrupted. The flag is kept by address, so it must outlive the queries. A
// connection has one such handler: stop_when and stop_at replace each other.
void Database::stop_when(const volatile int& flag) {
  if (server_) return;  // a server's query is stopped by interrupt() alone
  api->sqlite3_progress_handler(
      db_, 1000, [](void* f) -> int { return *static_cast<const volatile int*>(f); },
      const_cast<int*>(&flag));
}

// The deadline is read through its address at each check, so it must stay alive, and a caller may
// move it between queries.
void Database::stop_at(const std::chrono::steady_clock::time_point& deadline) {
  if (server_) return;  // a server keeps the time limit it was given on connecting
  api->sqlite3_progress_handler(
      db_, 1000,
      [](void* d) -> int {
        return std::chrono::steady_clock::now() >= *static_cast<const std::chrono::steady_clock::time_point*>(d);
      },
      const_cast<std::chrono::steady_clock::time_point*>(&deadline));
}

// The sink gets the column names once, even when no row follows, then the rows as they are
// stepped. A failure midway returns false after some rows have already been delivered.
bool Database::query(std::string_view sql, result_sink& sink, std::string& error) {
  if (server_) return server_->query(sql, sink, error);
  sqlite3_stmt* statement = nullptr;
  if (api->sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &statement, nullptr) != SQLITE_OK) {
    error = api->sqlite3_errmsg(db_);
    return false;
  }
  int n = api->sqlite3_column_count(statement);
  std::vector<std::string> names;
  for (int k = 0; k < n; ++k) names.emplace_back(api->sqlite3_column_name(statement, k));
  sink.columns(names);
  std::vector<cell> cells(static_cast<std::size_t>(n));
  int rc;
  while ((rc = api->sqlite3_step(statement)) == SQLITE_ROW) {
    for (int k = 0; k < n; ++k) {
      // The type is asked before the text, because column_text may convert the value and leave its
      // type undefined; the byte count comes after, to be that of the text.
      int type = api->sqlite3_column_type(statement, k);
      const char* text = reinterpret_cast<const char*>(api->sqlite3_column_text(statement, k));
      std::size_t size = static_cast<std::size_t>(api->sqlite3_column_bytes(statement, k));
      cell::kind_t kind = type == SQLITE_NULL      ? cell::null
                          : type == SQLITE_INTEGER ? cell::integer
                          : type == SQLITE_FLOAT   ? cell::real
                                                   : cell::string;
      // The cells view SQLite's own buffers, which the next step invalidates, so a sink must copy
      // what it keeps. SQL's NULL has no text and gives an empty view, told from an empty string
      // by its kind; a blob counts as a string.
      cells[static_cast<std::size_t>(k)] = {kind, text ? std::string_view(text, size) : std::string_view()};
    }
    sink.row(cells);
  }
  if (rc != SQLITE_DONE) error = api->sqlite3_errmsg(db_);
  api->sqlite3_finalize(statement);
  return rc == SQLITE_DONE;
}

namespace {

// Collects the rows of tables_query into a schema.
class table_columns : public result_sink {
 public:
  explicit table_columns(schema& s) : schema_(s) {}
  void columns(std::span<const std::string>) override {}
  void row(std::span<const cell> cells) override {
    // The seventh cell tells two sorts of row apart: null for a column of a table, otherwise a
    // column of a unique key, which uses the first two cells and this one.
    if (cells[6].kind == cell::null)
      add_table_column(schema_, cells[0].text, cells[1].text, cells[2].text, cells[3].text, cells[4].text == "1",
                       std::stoi(std::string(cells[5].text)));
    else
      add_unique_key_column(schema_, cells[0].text, cells[1].text, cells[6].text == "0");
  }

 private:
  schema& schema_;
};

}  // namespace

bool Database::tables(schema& s, std::string& error) {
  if (server_) return server_->tables(s, error);
  table_columns sink(s);
  return query(tables_query, sink, error);
}

}  // namespace relsql
