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
  // Writes out what is buffered, after what the tied output has buffered.
  // After a failed write everything further is discarded and failed()
  // reports the errno of the failure.
  void flush();
  int failed() const { return error_; }
  // Makes every flush write out first's buffer first, so that where both go
  // to one file (2>&1) a message stands after the script written before it.
  void tie(Output& first) { tied_ = &first; }

 private:
  static constexpr std::size_t flush_size = 1 << 16;
  int fd_ = -1;
  std::string* sink_ = nullptr;
  Output* tied_ = nullptr;
  std::string buffer_;
  int error_ = 0;
};

}  // namespace relsql
