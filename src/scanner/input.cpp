#include "scanner/input.h"

#include <cerrno>
#include <unistd.h>

namespace relsql {

namespace {
constexpr std::size_t block_size = 1 << 16;
}

Input::Input(int fd) : fd_(fd), block_(block_size, '\0'), terminal_(isatty(fd) == 1) {
  next_ = end_ = block_.data();
}

Input::Input(std::string_view bytes) : next_(bytes.data()), end_(bytes.data() + bytes.size()) {}

bool Input::refill() {
  if (eof_ || error_) return false;
  if (fd_ < 0) {
    eof_ = true;
    return false;
  }
  for (;;) {
    ssize_t n = ::read(fd_, block_.data(), block_.size());
    if (n > 0) {
      next_ = block_.data();
      end_ = next_ + n;
      return true;
    }
    if (n == 0) {
      eof_ = true;
      return false;
    }
    if (errno != EINTR) {
      error_ = errno;
      eof_ = true;
      return false;
    }
  }
}

}  // namespace relsql
