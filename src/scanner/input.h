// The byte source of the scanner: standard input, files read one after the
// other as if concatenated, or a memory buffer, read in large blocks. End of
// input and read errors are sticky, like a stdio stream's indicators: once
// set, get() keeps returning end_of_input.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "output/output.h"

namespace relsql {

class Input {
 public:
  static constexpr int end_of_input = -1;

  // Reads a descriptor; a read error on it is fatal (error() is set).
  explicit Input(int fd);
  // Reads the named files in order, "-" standing for standard input. A file
  // that cannot be opened or read is reported on diagnostics as
  // "relsql: FILE: reason" and skipped; failed_files() tells.
  Input(std::vector<std::string> paths, Output& diagnostics);
  explicit Input(std::string_view bytes);
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;
  ~Input();

  int get() {
    if (next_ == end_ && !refill()) return end_of_input;
    return static_cast<unsigned char>(*next_++);
  }
  int peek() {
    if (next_ == end_ && !refill()) return end_of_input;
    return static_cast<unsigned char>(*next_);
  }
  // Consumes the bytes from the current position on while keep(byte) holds,
  // up to the end of the current block, and returns them.
  template <class Keep>
  std::string_view take_while(Keep keep) {
    if (next_ == end_ && !refill()) return {};
    const char* start = next_;
    while (next_ != end_ && keep(static_cast<unsigned char>(*next_))) ++next_;
    return {start, static_cast<std::size_t>(next_ - start)};
  }
  // The end-of-file indicator: set once a read found no more bytes.
  bool eof() const { return eof_; }
  // The error indicator: set once a read of standard input failed.
  bool error() const { return error_ != 0; }
  // Whether the source being read is a terminal.
  bool is_terminal() const { return terminal_; }
  bool failed_files() const { return failed_files_; }

 private:
  bool refill();
  bool open_next();
  void close_current();
  void report(const std::string& path, int error);

  std::vector<std::string> paths_;  // files still to open, in order
  std::size_t next_path_ = 0;
  Output* diagnostics_ = nullptr;
  std::string current_path_;
  int fd_ = -1;
  bool owns_fd_ = false;
  std::string block_;
  const char* next_ = nullptr;
  const char* end_ = nullptr;
  bool eof_ = false;
  int error_ = 0;
  bool terminal_ = false;
  bool failed_files_ = false;
};

}  // namespace relsql
