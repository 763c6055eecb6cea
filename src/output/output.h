// Buffered output to a file descriptor or to a string.
#pragma once

#include <string>
#include <string_view>

namespace relsql {

class Output {
 public:
  explicit Output(int fd) : fd_(fd) {}
  explicit Output(std::string& sink) : sink_(&sink) {}
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  ~Output() { flush(); }

  void write(std::string_view s) {
    buffer_.append(s);
    if (buffer_.size() >= flush_size) flush();
  }
  void put(char c) {
    buffer_.push_back(c);
    if (buffer_.size() >= flush_size) flush();
  }
  // Writes out what is buffered. After a failed write everything further is
  // discarded and failed() reports the errno of the failure.
  void flush();
  int failed() const { return error_; }

 private:
  static constexpr std::size_t flush_size = 1 << 16;
  int fd_ = -1;
  std::string* sink_ = nullptr;
  std::string buffer_;
  int error_ = 0;
};

}  // namespace relsql
