/*
 * Empties the buffer into the string or the descriptor, after flushing the tied output.
 */
#include "output/output.h"

#include <cerrno>
#include <unistd.h>

namespace relsql {

void Output::flush() {
  if (tied_) tied_->flush();
  if (sink_) {
    sink_->append(buffer_);
  } else {
    std::size_t done = 0;
    while (done < buffer_.size() && !error_) {
      ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
      // A short write only advances done; the loop sends the remainder, and EINTR retries.
      if (n >= 0)
        done += static_cast<std::size_t>(n);
      else if (errno != EINTR)
        error_ = errno;
    }
  }
  buffer_.clear();
}

}  // namespace relsql
