// Where the input's bytes come from: a descriptor, the named files one
// after the other as if concatenated, or the lines a line editor hands
// out. (An input held in memory needs none.) A UTF-8 byte-order mark at the
// start of a file or of the descriptor, which editors on Windows write, is
// no character the user wrote: it is left out, as sqlite3 does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "text/positions.h"

namespace relsql {

// The name positions give standard input.
inline constexpr std::string_view standard_input = "<stdin>";

class byte_source {
 public:
  // Nothing to read.
  byte_source() = default;
  // Reads a descriptor; a read error on it ends the input with error() set.
  explicit byte_source(int fd);
  // Reads the named files in order, "-" standing for standard input, and
  // tells positions where each starts. A file that cannot be opened or read
  // is reported through file_error as "relsql: FILE: reason\n" and
  // skipped; failed_files() tells.
  // With each_line, the files are read a line at a time, each line as the
  // statements need it, through each_line, which may change it; when it
  // returns false the input ends.
  byte_source(std::vector<std::string> paths, std::function<void(std::string_view)> file_error,
              position_counter& positions, std::function<bool(std::string&)> each_line = {});
  // Reads the lines read_line gives (each with its line feed), as standard
  // input at a terminal; read_line returns false at the end.
  explicit byte_source(std::function<bool(std::string&)> read_line);
  byte_source(const byte_source&) = delete;
  byte_source& operator=(const byte_source&) = delete;
  ~byte_source() { close_current(); }

  // Reads up to room bytes into `into`, the input's bytes from `offset` on;
  // 0 once nothing more can be read.
  std::size_t read(char* into, std::size_t room, std::uint64_t offset);
  bool done() const { return done_; }
  // The error of a failed read of a lone descriptor, or 0.
  int error() const { return error_; }
  // Whether the source being read is a terminal.
  bool is_terminal() const { return terminal_; }
  // Whether it is read a line at a time: a terminal's, or through each_line.
  bool by_lines() const { return terminal_ || each_line_; }
  bool failed_files() const { return failed_files_; }

 private:
  bool open_next(std::uint64_t offset);
  bool next_file_line(std::uint64_t offset);
  std::size_t hand_out(char* into, std::size_t room);
  std::size_t past_byte_order_mark(char* into, std::size_t n, std::size_t room);
  void drop_byte_order_mark();
  void close_current();
  void report(const std::string& path, int error);

  std::vector<std::string> paths_;  // the files, in order
  std::size_t next_path_ = 0;       // the next to open
  std::function<void(std::string_view)> file_error_;
  position_counter* positions_ = nullptr;
  std::string current_path_;
  int fd_ = -1;
  bool owns_fd_ = false;
  std::function<bool(std::string&)> read_line_;
  std::string unread_line_;  // what read_line_ gave and the input had no room for
  std::function<bool(std::string&)> each_line_;
  std::string file_bytes_;  // read from the file and not yet taken as lines
  bool done_ = true;
  bool at_file_start_ = true;  // no byte of the current file was handed out yet
  int error_ = 0;
  bool terminal_ = false;
  bool failed_files_ = false;
};

}  // namespace relsql
