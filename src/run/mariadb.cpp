// --run and --schema on a MariaDB or MySQL server, through MariaDB
// Connector/C: mariadb://[USER[:PASSWORD]@][HOST][:PORT][/DATABASE][?PARAMS].
// What the URL leaves out comes from ~/.my.cnf's [client] group (read by the
// connector), then MYSQL_HOST and MYSQL_TCP_PORT, as for the mariadb
// client. Each query runs in a read-only transaction, its rows read one by
// one as the server sends them (mysql_use_result); Ctrl-C has a second
// connection kill the query.
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "run/catalog.h"
#include "run/database.h"
#include "run/server.h"
#include "run/server_libraries.h"

namespace relsql::server_detail {

namespace {

const mariadb_library* my = nullptr;  // loaded by connect_mariadb

// What a URL says; empty for what it leaves to the option files and the
// environment.
struct address {
  std::string user, password, host, database, socket, ssl_ca;
  bool password_given = false, ssl = false, verify_server = false;
  unsigned port = 0;
};

std::string percent_decoded(std::string_view text) {
  std::string out;
  for (std::size_t k = 0; k < text.size(); ++k) {
    auto hex = [](char c) { return c >= 'a' ? c - 'a' + 10 : c >= 'A' ? c - 'A' + 10 : c - '0'; };
    if (text[k] == '%' && k + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[k + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[k + 2]))) {
      out += static_cast<char>(hex(text[k + 1]) * 16 + hex(text[k + 2]));
      k += 2;
    } else {
      out += text[k];
    }
  }
  return out;
}

bool is_true(std::string_view value) { return value == "true" || value == "1" || value == "on" || value.empty(); }

// The URL's parts; false with error saying what is wrong in it.
bool parse(std::string_view url, address& a, std::string& error) {
  url.remove_prefix(url.find("://") + 3);
  std::size_t path = std::min(url.find_first_of("/?"), url.size());
  std::string_view authority = url.substr(0, path), rest = url.substr(path);
  if (std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    std::string_view user = authority.substr(0, at);
    std::size_t colon = user.find(':');
    a.user = percent_decoded(user.substr(0, colon));
    a.password_given = colon != std::string_view::npos;
    if (a.password_given) a.password = percent_decoded(user.substr(colon + 1));
    authority.remove_prefix(at + 1);
  }
  std::size_t colon = authority.starts_with('[') ? authority.find("]:") : authority.rfind(':');
  if (authority.starts_with('[') && colon != std::string_view::npos) ++colon;  // [IPv6]:PORT
  if (colon != std::string_view::npos) {
    std::string port(authority.substr(colon + 1));
    char* end = nullptr;
    unsigned long number = std::strtoul(port.c_str(), &end, 10);
    if (port.empty() || *end || number == 0 || number > 65535) {
      error = "the port must be a number from 1 to 65535, not '" + port + "'";
      return false;
    }
    a.port = static_cast<unsigned>(number);
    authority = authority.substr(0, colon);
  }
  if (authority.starts_with('[') && authority.ends_with(']')) authority = authority.substr(1, authority.size() - 2);
  a.host = percent_decoded(authority);
  std::size_t query = rest.find('?');
  if (rest.starts_with('/')) a.database = percent_decoded(rest.substr(1, query == std::string_view::npos ? query : query - 1));
  while (query != std::string_view::npos && query + 1 < rest.size()) {
    std::size_t end = std::min(rest.find('&', query + 1), rest.size());
    std::string_view parameter = rest.substr(query + 1, end - query - 1);
    std::size_t equals = parameter.find('=');
    std::string_view key = parameter.substr(0, equals);
    std::string value = equals == std::string_view::npos ? "" : percent_decoded(parameter.substr(equals + 1));
    if (key == "socket") {
      a.socket = value;
    } else if (key == "ssl") {
      a.ssl = is_true(value);
    } else if (key == "ssl-ca") {
      a.ssl_ca = value;
      a.ssl = true;
    } else if (key == "ssl-verify-server-cert") {
      a.verify_server = is_true(value);
      a.ssl = a.ssl || a.verify_server;
    } else if (key == "password") {
      a.password = value;
      a.password_given = true;
    } else {
      error = "unknown parameter '" + std::string(key) + "'; the URL takes socket, ssl, ssl-ca, "
              "ssl-verify-server-cert and password";
      return false;
    }
    query = end;
  }
  return true;
}

// A connection to the server, set up as the URL and the option files say;
// nothing, with the connector's error number and message, when it fails.
MYSQL* open(const address& a, unsigned& number, std::string& message) {
  MYSQL* m = my->mysql_init(nullptr);
  if (!m) {
    number = 0;
    message = "out of memory";
    return nullptr;
  }
  // MYSQL_HOST first: the option files read on connecting override it.
  if (const char* host = std::getenv("MYSQL_HOST"); host && *host) my->mysql_options(m, MARIADB_OPT_HOST, host);
  my->mysql_options(m, MYSQL_READ_DEFAULT_GROUP, "client");
  my->mysql_options(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
  unsigned seconds = 10;
  my->mysql_options(m, MYSQL_OPT_CONNECT_TIMEOUT, &seconds);
  my_bool on = 1;
  if (a.ssl) my->mysql_options(m, MYSQL_OPT_SSL_ENFORCE, &on);
  if (a.verify_server) my->mysql_options(m, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &on);
  if (!a.ssl_ca.empty()) my->mysql_options(m, MYSQL_OPT_SSL_CA, a.ssl_ca.c_str());
  auto given = [](const std::string& s) { return s.empty() ? nullptr : s.c_str(); };
  if (my->mysql_real_connect(m, given(a.host), given(a.user), a.password_given ? a.password.c_str() : nullptr,
                             given(a.database), a.port, given(a.socket), 0))
    return m;
  number = my->mysql_errno(m);
  message = my->mysql_error(m);
  my->mysql_close(m);
  return nullptr;
}

// What to do about a connection the connector could not make.
std::string hint_for(unsigned number, std::string_view message, const address& a) {
  if (number == 1045 && has(message, "using password: NO"))
    return "the server wants a password: give it in the URL (mariadb://USER:PASSWORD@HOST/DATABASE) or as password= "
           "in ~/.my.cnf's [client] group (at a terminal relsql asks for it)";
  if (number == 1045 && !a.ssl)  // MariaDB says no more to a server that takes SSL only
    return "the user or the password is wrong: check the URL's USER:PASSWORD@, or ~/.my.cnf's [client] group; or "
           "the server takes connections only over SSL: add ?ssl=true to the URL";
  if (number == 1045)
    return "the user or the password is wrong: check the URL's USER:PASSWORD@, or ~/.my.cnf's [client] group";
  if (number == 1044)
    return "there is no such database, or the user may not use it: check the URL's /DATABASE (SHOW DATABASES lists "
           "those the user may use)";
  if (number == 1049)
    return "no such database on the server: check the URL's /DATABASE (SHOW DATABASES lists them)";
  if (number == 2002 || number == 2003) {
    const char* env_port = std::getenv("MYSQL_TCP_PORT");
    std::string port = a.port ? std::to_string(a.port) : env_port && *env_port ? env_port : "3306";
    bool socket = !a.socket.empty() || a.host.empty() || a.host == "localhost";
    std::string where = socket ? "on the Unix socket" : "at " + a.host + " port " + port;
    return "no server answers " + where + ": is it running there? (the URL's HOST:PORT or ?socket=, MYSQL_HOST, "
           "MYSQL_TCP_PORT, ~/.my.cnf)";
  }
  if (number == 2005) return "check the URL's host name, or MYSQL_HOST";
  if (has(message, "insecure transport") || has(message, "require_secure_transport"))
    return "the server takes connections only over SSL: add ?ssl=true to the URL";
  return {};
}

// MariaDB's numbers of the errors after which the connection is gone.
bool connection_lost(unsigned number) { return number == 2006 || number == 2013 || number == 1927 || number == 4031; }

cell::kind_t kind_of_type(enum_field_types type) {
  switch (type) {
    case MYSQL_TYPE_TINY: case MYSQL_TYPE_SHORT: case MYSQL_TYPE_LONG: case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_INT24: case MYSQL_TYPE_YEAR:
      return cell::integer;
    case MYSQL_TYPE_DECIMAL: case MYSQL_TYPE_NEWDECIMAL: case MYSQL_TYPE_FLOAT: case MYSQL_TYPE_DOUBLE:
      return cell::real;
    default:
      return cell::string;
  }
}

// The current database's tables and views, with their columns.
constexpr const char* tables_query =
    "SELECT TABLE_NAME, COLUMN_NAME, COLUMN_TYPE, IS_NULLABLE = 'NO' FROM information_schema.COLUMNS "
    "WHERE TABLE_SCHEMA = DATABASE() "
    "ORDER BY LOWER(TABLE_NAME), TABLE_NAME, ORDINAL_POSITION";

class Mariadb final : public Server {
 public:
  Mariadb(MYSQL* connection, address a, const server_settings& settings)
      : conn_(connection), address_(std::move(a)), settings_(settings) {
    thread_id_ = my->mysql_thread_id(conn_);
    if (::pipe(wakeup_) == 0) killer_ = std::thread([this] { kill_queries(); });
  }
  ~Mariadb() override {
    if (killer_.joinable()) {
      char quit = 'q';
      if (::write(wakeup_[1], &quit, 1) == 1) killer_.join(); else killer_.detach();
      ::close(wakeup_[0]);
      ::close(wakeup_[1]);
    }
    my->mysql_close(conn_);
  }
  Mariadb(const Mariadb&) = delete;
  Mariadb& operator=(const Mariadb&) = delete;

  // The session's settings: the statement time limit (MariaDB's, or
  // MySQL's for its SELECTs), and the database, which must be named.
  // Without a limit (--timeout=0) nothing is set, for an engine that has
  // neither variable.
  bool prepare(std::string& error) {
    double seconds = settings_.timeout_seconds;
    if (seconds > 0 && !command("SET SESSION max_statement_time = " + seconds_text(seconds), error) &&
        !command("SET SESSION max_execution_time = " + std::to_string(static_cast<long long>(seconds * 1000)), error)) {
      error += "; --timeout=0 runs the statements without a time limit";
      return false;
    }
    std::vector<std::string> row;
    if (!single_row("SELECT DATABASE(), @@lower_case_table_names", row, error)) return false;
    if (row[0].empty()) {
      error = "no database is chosen: name it in the URL (mariadb://HOST/DATABASE) or as database= in ~/.my.cnf's "
              "[client] group";
      return false;
    }
    database_ = row[0];
    names_by_case_ = row[1] == "0";
    return true;
  }

  bool tables(schema& s, std::string& error) override {
    if (my->mysql_real_query(conn_, tables_query, std::char_traits<char>::length(tables_query)) != 0)
      return failed(error);
    MYSQL_RES* result = my->mysql_store_result(conn_);
    if (!result) return failed(error);
    while (MYSQL_ROW row = my->mysql_fetch_row(result))
      add_column(s, row[0], false, row[1], false, row[2] ? row[2] : "", row[3] && std::string_view(row[3]) == "1");
    my->mysql_free_result(result);
    s.table_names_by_case = names_by_case_;
    return keys(s, error);
  }

  // The tables' primary and UNIQUE keys, into the tables read already.
  bool keys(schema& s, std::string& error) {
    if (my->mysql_real_query(conn_, catalog::mariadb_keys, std::char_traits<char>::length(catalog::mariadb_keys)) != 0)
      return failed(error);
    MYSQL_RES* result = my->mysql_store_result(conn_);
    if (!result) return failed(error);
    std::string table, key;
    while (MYSQL_ROW row = my->mysql_fetch_row(result)) {
      bool first = table != row[0] || key != row[1];
      table = row[0];
      key = row[1];
      add_key_column(s, row[3], row[4], row[5], first);
    }
    my->mysql_free_result(result);
    return true;
  }

  bool query(std::string_view sql, result_sink& sink, std::string& error) override {
    if (lost_ && !reconnect(error)) return false;
    bool ran = command("START TRANSACTION READ ONLY", error) && stream(sql, sink, error);
    if (lost_) {
      error = "the connection to the server was lost (" + error + "); the next statement connects again";
      return false;
    }
    std::string ignored;
    return command(ran ? "COMMIT" : "ROLLBACK", ran ? error : ignored) && ran;
  }

  // Wakes the thread that kills the query: a write is all a signal handler
  // may do.
  void interrupt() override {
    char kill = 'k';
    if (killer_.joinable() && ::write(wakeup_[1], &kill, 1) != 1) return;
  }

  std::string database() const override { return database_; }
  std::string_view engine() const override { return "mariadb"; }

 private:
  bool failed(std::string& error) {
    unsigned number = my->mysql_errno(conn_);
    error = my->mysql_error(conn_);
    if (number == 1969 || has(error, "max_statement_time") || has(error, "maximum statement execution time"))
      error += "; --timeout=SECONDS allows more than " + seconds_text(settings_.timeout_seconds) + " s";
    if (connection_lost(number)) lost_ = true;
    return false;
  }

  bool command(const std::string& sql, std::string& error) {
    if (my->mysql_real_query(conn_, sql.data(), sql.size()) != 0) return failed(error);
    return true;
  }

  bool single_row(const std::string& sql, std::vector<std::string>& values, std::string& error) {
    if (!command(sql, error)) return false;
    MYSQL_RES* result = my->mysql_store_result(conn_);
    if (!result) return failed(error);
    MYSQL_ROW row = my->mysql_fetch_row(result);
    for (unsigned k = 0; row && k < my->mysql_num_fields(result); ++k) values.emplace_back(row[k] ? row[k] : "");
    my->mysql_free_result(result);
    return row != nullptr;
  }

  bool stream(std::string_view sql, result_sink& sink, std::string& error) {
    if (my->mysql_real_query(conn_, sql.data(), sql.size()) != 0) return failed(error);
    MYSQL_RES* result = my->mysql_use_result(conn_);
    if (!result) return my->mysql_errno(conn_) == 0 || failed(error);
    unsigned n = my->mysql_num_fields(result);
    MYSQL_FIELD* fields = my->mysql_fetch_fields(result);
    std::vector<std::string> names;
    std::vector<cell::kind_t> kinds;
    for (unsigned k = 0; k < n; ++k) {
      names.emplace_back(fields[k].name, fields[k].name_length);
      kinds.push_back(kind_of_type(fields[k].type));
    }
    sink.columns(names);
    std::vector<cell> cells(n);
    while (MYSQL_ROW row = my->mysql_fetch_row(result)) {
      unsigned long* lengths = my->mysql_fetch_lengths(result);
      for (unsigned k = 0; k < n; ++k)
        cells[k] = row[k] ? cell{kinds[k], {row[k], lengths[k]}} : cell{cell::null, {}};
      sink.row(cells);
    }
    bool ran = my->mysql_errno(conn_) == 0 || failed(error);
    my->mysql_free_result(result);
    return ran;
  }

  bool reconnect(std::string& error) {
    unsigned number = 0;
    MYSQL* fresh = open(address_, number, error);
    if (!fresh) {
      error = "cannot connect to the server again: " + error;
      return false;
    }
    my->mysql_close(conn_);
    conn_ = fresh;
    thread_id_ = my->mysql_thread_id(conn_);
    lost_ = false;
    return prepare(error);
  }

  // Kills the query of the connection, through a connection of its own,
  // each time interrupt() asks.
  void kill_queries() {
    char what;
    while (::read(wakeup_[0], &what, 1) == 1 && what == 'k') {
      unsigned number = 0;
      std::string message;
      if (MYSQL* killer = open(address_, number, message)) {
        std::string kill = "KILL QUERY " + std::to_string(thread_id_.load());
        my->mysql_real_query(killer, kill.data(), kill.size());
        my->mysql_close(killer);
      }
    }
  }

  MYSQL* conn_;
  address address_;  // with the password typed, if one was
  server_settings settings_;
  std::string database_;
  bool names_by_case_ = true;
  bool lost_ = false;
  std::atomic<unsigned long> thread_id_{0};
  int wakeup_[2] = {-1, -1};
  std::thread killer_;
};

}  // namespace

std::unique_ptr<Server> connect_mariadb(const std::string& source, const server_settings& settings,
                                        std::string& error) {
  address a;
  std::string problem;
  if (!parse(source, a, problem)) {
    error = masked(source) + ": error: " + problem + "\n";
    return nullptr;
  }
  if (!my && !(my = load_mariadb(error))) return nullptr;
  unsigned number = 0;
  std::string message;
  MYSQL* connection = open(a, number, message);
  if (!connection && number == 1045 && has(message, "using password: NO") && settings.ask_password) {
    a.password = ask_password("Password for user " + (a.user.empty() ? std::string(getlogin() ? getlogin() : "") : a.user) + ": ");
    a.password_given = true;
    connection = open(a, number, message);
  }
  if (!connection) {
    error = masked(source) + ": error: " + message + "\n";
    if (std::string hint = hint_for(number, message, a); !hint.empty()) error += masked(source) + ": note: " + hint + "\n";
    return nullptr;
  }
  auto server = std::make_unique<Mariadb>(connection, std::move(a), settings);
  if (!server->prepare(message)) {
    error = masked(source) + ": error: " + message + "\n";
    return nullptr;
  }
  return server;
}

}  // namespace relsql::server_detail
