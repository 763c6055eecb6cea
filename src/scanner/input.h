// The byte source of the scanner: a file descriptor or a memory buffer, read
// in large blocks. End of input and read errors are sticky, like a stdio
// stream's indicators: once set, get() keeps returning end_of_input.
#pragma once

#include <string>
#include <string_view>

namespace relsql {

class Input {
 public:
  static constexpr int end_of_input = -1;

  explicit Input(int fd);
  explicit Input(std::string_view bytes);
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  int get() {
    if (next_ == end_ && !refill()) return end_of_input;
    return static_cast<unsigned char>(*next_++);
  }
  int peek() {
    if (next_ == end_ && !refill()) return end_of_input;
    return static_cast<unsigned char>(*next_);
  }
  // The end-of-file indicator: set once a read found no more bytes.
  bool eof() const { return eof_; }
  // The error indicator: set once a read failed.
  bool error() const { return error_ != 0; }
  bool is_terminal() const { return terminal_; }

 private:
  bool refill();

  int fd_ = -1;
  std::string block_;
  const char* next_ = nullptr;
  const char* end_ = nullptr;
  bool eof_ = false;
  int error_ = 0;
  bool terminal_ = false;
};

}  // namespace relsql
