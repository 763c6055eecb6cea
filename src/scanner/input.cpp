#include "scanner/input.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace relsql {

namespace {
constexpr std::size_t block_size = 1 << 16;
}

Input::Input(int fd) : fd_(fd), block_(block_size, '\0'), terminal_(isatty(fd) == 1) {
  next_ = end_ = block_.data();
}

Input::Input(std::vector<std::string> paths, Output& diagnostics)
    : paths_(std::move(paths)), diagnostics_(&diagnostics), block_(block_size, '\0') {
  next_ = end_ = block_.data();
  open_next();
}

Input::Input(std::string_view bytes) : next_(bytes.data()), end_(bytes.data() + bytes.size()) {}

Input::~Input() { close_current(); }

void Input::close_current() {
  if (owns_fd_) ::close(fd_);
  fd_ = -1;
  owns_fd_ = false;
}

void Input::report(const std::string& path, int error) {
  failed_files_ = true;
  diagnostics_->write(std::string("relsql: ") + path + ": " + std::strerror(error) + "\n");
  diagnostics_->flush();
}

// Opens the next file that can be opened; false when none is left.
bool Input::open_next() {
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
    return true;
  }
  return false;
}

bool Input::refill() {
  if (eof_ || error_) return false;
  while (fd_ >= 0) {
    ssize_t n = ::read(fd_, block_.data(), block_.size());
    if (n > 0) {
      next_ = block_.data();
      end_ = next_ + n;
      return true;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && !diagnostics_) {  // standard input alone: the run cannot go on
      error_ = errno;
      break;
    }
    if (n < 0) report(current_path_, errno);
    if (!open_next()) break;
  }
  eof_ = true;
  return false;
}

}  // namespace relsql
