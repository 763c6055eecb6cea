#include "scanner/byte_source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>

namespace relsql {

namespace {
constexpr std::string_view byte_order_mark = "\xef\xbb\xbf";
}  // namespace

byte_source::byte_source(int fd) : fd_(fd), done_(false), terminal_(isatty(fd) == 1) {}

byte_source::byte_source(std::vector<std::string> paths, std::function<void(std::string_view)> file_error,
                         position_counter& positions, std::function<bool(std::string&)> each_line)
    : paths_(std::move(paths)), file_error_(std::move(file_error)), positions_(&positions),
      each_line_(std::move(each_line)) {
  done_ = !open_next(0);
}

byte_source::byte_source(std::function<bool(std::string&)> read_line)
    : read_line_(std::move(read_line)), done_(false), terminal_(true) {}

void byte_source::close_current() {
  if (owns_fd_) ::close(fd_);
  fd_ = -1;
  owns_fd_ = false;
}

void byte_source::report(const std::string& path, int error) {
  failed_files_ = true;
  file_error_(std::string("relsql: ") + path + ": " + std::strerror(error) + "\n");
}

// Opens the next file that can be opened, whose bytes start at offset;
// false when none is left.
bool byte_source::open_next(std::uint64_t offset) {
  close_current();
  while (next_path_ < paths_.size()) {
    current_path_ = paths_[next_path_++];
    if (current_path_ == "-") {
      fd_ = STDIN_FILENO;
    } else {
      fd_ = ::open(current_path_.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd_ < 0) {
        report(current_path_, errno);
        continue;
      }
      owns_fd_ = true;
    }
    terminal_ = isatty(fd_) == 1;
    at_file_start_ = true;
    std::string_view name = paths_[next_path_ - 1];
    positions_->file_starts_at(offset, name == "-" ? standard_input : name);
    return true;
  }
  return false;
}

// The n bytes read into `into` at a file's start without the byte-order
// mark they may begin with; while they are only its first bytes, more are
// read (up to room) to tell.
std::size_t byte_source::past_byte_order_mark(char* into, std::size_t n, std::size_t room) {
  at_file_start_ = false;
  while (n < byte_order_mark.size() && room >= byte_order_mark.size() && byte_order_mark.starts_with({into, n})) {
    ssize_t more = ::read(fd_, into + n, room - n);
    if (more < 0 && errno == EINTR) continue;
    if (more <= 0) break;  // an error shows at the next read
    n += static_cast<std::size_t>(more);
  }
  if (!std::string_view(into, n).starts_with(byte_order_mark)) return n;
  std::memmove(into, into + byte_order_mark.size(), n - byte_order_mark.size());
  return n - byte_order_mark.size();
}

// The same for the bytes of a file read a line at a time, once they tell.
void byte_source::drop_byte_order_mark() {
  if (!at_file_start_ || (file_bytes_.size() < byte_order_mark.size() && byte_order_mark.starts_with(file_bytes_)))
    return;
  at_file_start_ = false;
  if (file_bytes_.starts_with(byte_order_mark)) file_bytes_.erase(0, byte_order_mark.size());
}

// Up to room bytes of the line being handed out.
std::size_t byte_source::hand_out(char* into, std::size_t room) {
  std::size_t n = std::min(unread_line_.size(), room);
  std::memcpy(into, unread_line_.data(), n);
  unread_line_.erase(0, n);
  return n;
}

// The next line of the files into unread_line_, through each_line_; false
// at the end of the last file or when each_line_ ends the input.
bool byte_source::next_file_line(std::uint64_t offset) {
  for (;;) {
    if (std::size_t end = file_bytes_.find('\n'); end != std::string::npos) {
      unread_line_.assign(file_bytes_, 0, end + 1);
      file_bytes_.erase(0, end + 1);
      return each_line_(unread_line_);
    }
    char block[8192];
    ssize_t n = fd_ < 0 ? 0 : ::read(fd_, block, sizeof block);
    if (n > 0) {
      file_bytes_.append(block, static_cast<std::size_t>(n));
      drop_byte_order_mark();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) report(current_path_, errno);
    if (!file_bytes_.empty()) {  // the file's last line, without its line feed
      unread_line_.swap(file_bytes_);
      file_bytes_.clear();
      return each_line_(unread_line_);
    }
    if (fd_ < 0 || !open_next(offset)) return false;
  }
}

std::size_t byte_source::read(char* into, std::size_t room, std::uint64_t offset) {
  if (done_) return 0;
  if (read_line_ || each_line_) {
    bool more = !unread_line_.empty() || (read_line_ ? read_line_(unread_line_) : next_file_line(offset));
    if (!more) {
      done_ = true;
      return 0;
    }
    return hand_out(into, room);
  }
  while (fd_ >= 0) {
    ssize_t n = ::read(fd_, into, room);
    if (n > 0) {
      std::size_t bytes = static_cast<std::size_t>(n);
      if (at_file_start_) bytes = past_byte_order_mark(into, bytes, room);
      if (bytes > 0) return bytes;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && paths_.empty()) {  // a descriptor alone: the run cannot go on
      error_ = errno;
      break;
    }
    if (n < 0) report(current_path_, errno);
    if (!open_next(offset)) break;
  }
  done_ = true;
  return 0;
}

}  // namespace relsql
