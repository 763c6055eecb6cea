/*
 * Tells from a SOURCE string whether it names a database server, hides passwords in it for
 * display, and hands it to the connector of its kind. kind_of_source is the test they share:
 * masked picks its rewriting by it and connect_server its connector, so a new form of source has
 * to be recognized there first. The functions in server_detail serve the connectors; of these,
 * add_column has to bring in a table before add_key_column can find it.
 */
#include "run/server.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>

#include "check/schema.h"
#include "text/lexical.h"

namespace relsql {

namespace {

bool starts_with_word(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && same_name_but_case(text.substr(0, prefix.size()), prefix);
}

// The words of libpq's "KEYWORD=VALUE ..." form that may start it: a file
// name for SQLite rarely starts with one of them and "=".
constexpr std::array conninfo_keywords = {"host",    "hostaddr", "port",    "dbname",          "user",
                                          "password", "passfile", "service", "sslmode",         "connect_timeout",
                                          "options",  "application_name"};

// The first word has to be a keyword, in lower case, with "=" next after optional blanks. In "host
// = db" the word ends at 4 and "=" stands at 5, so it passes; in "my file.db" an "f" comes next,
// so it does not.
bool is_conninfo(std::string_view source) {
  std::size_t start = source.find_first_not_of(" \t");
  if (start == std::string_view::npos) return false;
  std::size_t end = source.find_first_of(" \t=", start);
  std::size_t equals = source.find_first_not_of(" \t", end);
  if (end == std::string_view::npos || equals == std::string_view::npos || source[equals] != '=') return false;
  std::string_view key = source.substr(start, end - start);
  for (std::string_view k : conninfo_keywords)
    if (key == k) return true;
  return false;
}

// A URL with its password after "USER:" and in "password=" replaced.
std::string masked_url(std::string_view url) {
  std::size_t authority = url.find("://") + 3;
  std::size_t path = std::min(url.find_first_of("/?", authority), url.size());
  std::string out(url.substr(0, authority));
  std::string_view hosts = url.substr(authority, path - authority);
  std::size_t at = hosts.rfind('@');
  if (at != std::string_view::npos) {
    std::string_view user = hosts.substr(0, at);
    std::size_t colon = user.find(':');
    out.append(user.substr(0, colon));
    if (colon != std::string_view::npos) out.append(":***");
    hosts.remove_prefix(at);
  }
  out.append(hosts);
  std::string_view rest = url.substr(path);
  std::size_t query = rest.find('?');
  out.append(rest.substr(0, query));
  // Each pass takes one parameter, from its separator up to the next "&" or the end. Without a
  // query the loop is skipped, as the whole rest was appended above.
  while (query != std::string_view::npos && query < rest.size()) {
    std::size_t end = std::min(rest.find('&', query + 1), rest.size());
    std::string_view parameter = rest.substr(query, end - query);  // with the "?" or "&" before it
    bool secret = starts_with_word(parameter.substr(1), "password=");
    // The ten characters kept are the separator and "password=".
    out.append(secret ? std::string(parameter.substr(0, 10)) + "***" : std::string(parameter));
    query = end;
  }
  return out;
}

// libpq's KEYWORD=VALUE form with the value of password replaced; a value
// is a word, or in single quotes with backslash escapes.
std::string masked_conninfo(std::string_view text) {
  std::string out;
  std::size_t k = 0;
  // Each pass copies one pair. In "host=h password='a b'" the first ends at k = 6; the second
  // finds the key "password" and writes "***" for the value, quotes included.
  while (k < text.size()) {
    std::size_t equals = text.find('=', k);
    if (equals == std::string_view::npos) break;
    std::size_t value = text.find_first_not_of(" \t", equals + 1);
    if (value == std::string_view::npos) value = text.size();
    std::size_t end = value;
    if (end < text.size() && text[end] == '\'') {
      // A backslash skips the character after it, so an escaped quote does not end the value; the
      // min below brings end back when the closing quote is missing.
      for (++end; end < text.size() && text[end] != '\''; ++end)
        if (text[end] == '\\') ++end;
      end = std::min(end + 1, text.size());
    } else {
      end = std::min(text.find_first_of(" \t", end), text.size());
    }
    std::string_view before = text.substr(k, equals - k);
    std::size_t key_end = before.find_last_not_of(" \t") + 1;  // 0 for no key
    std::size_t key_start = key_end ? before.find_last_of(" \t", key_end - 1) + 1 : 0;  // 0 as well after npos
    std::string_view key = before.substr(key_start, key_end - key_start);
    out.append(text.substr(k, value - k));
    out.append(key == "password" ? "***" : text.substr(value, end - value));
    k = end;
  }
  out.append(text.substr(k));
  return out;
}

}  // namespace

server_kind kind_of_source(std::string_view source) {
  if (starts_with_word(source, "postgresql://") || starts_with_word(source, "postgres://") || is_conninfo(source))
    return server_kind::postgresql;
  if (starts_with_word(source, "mariadb://") || starts_with_word(source, "mysql://")) return server_kind::mariadb;
  return server_kind::none;
}

std::string_view dialect_of(server_kind kind) {
  return kind == server_kind::postgresql ? "postgresql" : kind == server_kind::mariadb ? "mysql" : "sqlite";
}

std::string masked(std::string_view source) {
  if (source.find("://") != std::string_view::npos && kind_of_source(source) != server_kind::none)
    return masked_url(source);
  if (kind_of_source(source) == server_kind::postgresql) return masked_conninfo(source);
  return std::string(source);
}

std::unique_ptr<Server> connect_server(const std::string& source, const server_settings& settings,
                                       std::string& error) {
  // Whatever is not PostgreSQL goes to the MariaDB connector, even kind none, so a caller has to
  // rule out files first.
  if (kind_of_source(source) == server_kind::postgresql)
    return server_detail::connect_postgresql(source, settings, error);
  return server_detail::connect_mariadb(source, settings, error);
}

namespace server_detail {

std::string ask_password(const std::string& prompt) {
  // The controlling terminal is opened by name, so the prompt works even when standard input and
  // output are redirected.
  int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
  if (tty < 0) return {};
  termios before{};
  bool terminal = tcgetattr(tty, &before) == 0;
  termios quiet = before;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  // ICANON has the terminal hand over whole edited lines, so backspace works though nothing is
  // echoed.
  quiet.c_lflag |= ICANON;
  // TCSAFLUSH also discards what was typed before the prompt, which would otherwise be read as the
  // password.
  if (terminal) tcsetattr(tty, TCSAFLUSH, &quiet);
  ssize_t written = ::write(tty, prompt.data(), prompt.size());
  std::string password;
  char c;
  while (::read(tty, &c, 1) == 1 && c != '\n' && c != '\r') password += c;
  if (terminal) tcsetattr(tty, TCSAFLUSH, &before);
  written = ::write(tty, "\n", 1);
  (void)written;  // a prompt that cannot be shown still reads the answer
  ::close(tty);
  return password;
}

std::string seconds_text(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", seconds);
  return text;
}

void add_column(schema& s, std::string_view table, bool table_quoted, std::string_view column, bool column_quoted,
                std::string_view declared, bool not_null) {
  // Only the last table is compared, so the columns of a table have to arrive together: rows of
  // two tables mixed would add the same table twice.
  if (s.tables.empty() || s.tables.back().name != table) s.tables.push_back({std::string(table), {}, table_quoted});
  schema::type holds = type_of_declared(declared);
  // Exact numbers, which SQLite's rules of declared types leave untyped.
  std::string upper = lexical::upper_case(declared);
  if (holds == schema::type::other && (upper.starts_with("NUMERIC") || upper.starts_with("DECIMAL")))
    holds = schema::type::number;
  s.tables.back().columns.push_back({std::string(column), holds, std::string(declared), column_quoted, not_null});
}

void add_key_column(schema& s, std::string_view table, std::string_view kind, std::string_view column, bool first) {
  if (kind != "p" && kind != "u") return;
  auto t = std::find_if(s.tables.begin(), s.tables.end(), [&](const schema::table& x) { return x.name == table; });
  if (t == s.tables.end()) return;
  // A key's columns gather in the last key of the table: "a" with first set and then "b" without
  // it give one key of (a, b). The test for no keys keeps back() below valid.
  if (first || t->keys.empty()) t->keys.push_back({{}, kind == "p"});
  t->keys.back().columns.emplace_back(column);
}

}  // namespace server_detail

}  // namespace relsql
