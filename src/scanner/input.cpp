#include "scanner/input.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "scanner/lexical.h"

namespace relsql {

namespace {
constexpr std::size_t block_size = 1 << 16;
// The most one refill takes.
constexpr std::size_t max_refill = 8192;
}  // namespace

namespace {
// The name positions give standard input.
constexpr std::string_view standard_input = "<stdin>";
}  // namespace

Input::Input(int fd) : fd_(fd), block_(new char[block_size]), terminal_(isatty(fd) == 1) {
  next_ = end_ = data_end_ = token_start_ = begin_ = block_.get();
  file_name_ = standard_input;
}

Input::Input(std::vector<std::string> paths, Output& diagnostics)
    : paths_(std::move(paths)), diagnostics_(&diagnostics), block_(new char[block_size]) {
  next_ = end_ = data_end_ = token_start_ = begin_ = block_.get();
  source_done_ = !open_next();
  if (!file_starts_.empty()) {  // the first file starts the input
    file_name_ = file_starts_.front().name;
    file_starts_.pop_front();
  }
}

Input::Input(std::string_view bytes)
    : next_(bytes.data()), end_(bytes.data()), data_end_(bytes.data() + bytes.size()), source_done_(true),
      token_start_(bytes.data()), begin_(bytes.data()), file_name_(standard_input) {}

Input::Input(std::function<bool(std::string&)> read_line)
    : block_(new char[block_size]), read_line_(std::move(read_line)), terminal_(true) {
  next_ = end_ = data_end_ = token_start_ = begin_ = block_.get();
  file_name_ = standard_input;
}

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
    std::string_view name = paths_[next_path_ - 1];
    file_starts_.push_back({offset_of(data_end_), name == "-" ? standard_input : name});
    return true;
  }
  return false;
}

// The size of the next refill, as a classic generated scanner computes it.
// Its buffer, 16384 characters at first, keeps the token being matched (for
// a comment, everything from "/*"); a refill reads as much as the buffer has
// room for after that token, less one character for its end mark, and never
// more than 8192. When there is no room, the buffer doubles.
std::size_t Input::refill_room() {
  std::size_t pending = token_carried_ + static_cast<std::size_t>(next_ - token_start_);
  while (pending + 1 >= scanner_buffer_) scanner_buffer_ *= 2;
  return std::min(scanner_buffer_ - pending - 1, max_refill);
}

// Starts the refill at next_: it ends after the next ";" (line feed from a
// terminal) within its room, or when the room is full, or at the end of the
// input, which sets the end-of-file indicator. False when it has no byte.
inline bool Input::fill() {
  std::size_t room = refill_room();
  for (;;) {
    std::size_t available = static_cast<std::size_t>(data_end_ - next_);
    if (available > 0) {
      const void* stop = std::memchr(next_, terminal_ ? '\n' : ';', std::min(room, available));
      if (stop) {
        end_ = static_cast<const char*>(stop) + 1;
        return true;
      }
      if (available >= room) {
        end_ = next_ + room;
        return true;
      }
    }
    if (!read_more()) {
      if (error_) return false;
      eof_ = true;
      end_ = data_end_;
      return available > 0;
    }
  }
}

// Hands out the next refill, and keeps a copy of it when asked to.
bool Input::refill() {
  if (!fill()) return false;
  if (keeping_) kept_.append(next_, static_cast<std::size_t>(end_ - next_));
  return true;
}

// Reads the next block of the input after the bytes not yet consumed, which
// move to the front of the block first; false when nothing more can be read.
bool Input::read_more() {
  if (source_done_) return false;
  std::size_t kept = static_cast<std::size_t>(data_end_ - next_);
  token_carried_ += static_cast<std::size_t>(next_ - token_start_);
  // What is consumed is gone after the move: count it, and keep where a
  // token that began in it starts.
  if (!statement_position_ && statement_offset_ < offset_of(next_)) statement_start();
  if (token_carried_ == static_cast<std::size_t>(next_ - token_start_)) {
    count_to(offset_of(token_start_));
    carried_token_position_ = counted_position();
  }
  count_to(offset_of(next_));
  base_ = offset_of(next_);
  std::memmove(block_.get(), next_, kept);
  next_ = end_ = token_start_ = block_.get();
  data_end_ = next_ + kept;
  if (read_line_) {
    if (unread_line_.empty() && !read_line_(unread_line_)) {
      source_done_ = true;
      return false;
    }
    std::size_t n = std::min(unread_line_.size(), block_size - kept);
    std::memcpy(block_.get() + kept, unread_line_.data(), n);
    unread_line_.erase(0, n);
    data_end_ += n;
    return true;
  }
  while (fd_ >= 0) {
    ssize_t n = ::read(fd_, block_.get() + kept, block_size - kept);
    if (n > 0) {
      data_end_ += n;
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
  source_done_ = true;
  return false;
}

namespace {

// The line feeds in the bytes, sixteen compared at once in a vector of
// GCC and Clang: a compare gives -1 in each lane that holds one, which is
// taken from a count per lane, summed before a lane could pass 127. A
// search per line, as memchr makes, costs several times more on lines as
// short as statements; a plain loop is made vector code or not as the
// optimizer sees fit.
std::size_t line_feeds(std::string_view bytes) {
  using chunk = signed char __attribute__((vector_size(16)));
  const char* p = bytes.data();
  const char* end = p + bytes.size();
  auto whole_chunk = [&] { return static_cast<std::size_t>(end - p) >= sizeof(chunk); };
  std::size_t n = 0;
  while (whole_chunk()) {
    chunk lanes{};
    for (int round = 0; round < 127 && whole_chunk(); ++round, p += sizeof(chunk)) {
      chunk c;
      std::memcpy(&c, p, sizeof c);
      lanes -= c == '\n';
    }
    for (std::size_t k = 0; k < sizeof(chunk); ++k) n += static_cast<std::size_t>(lanes[k]);
  }
  for (; p != end; ++p) n += *p == '\n';
  return n;
}

}  // namespace

// Counts the bytes up to an offset: lines by their line feeds, and on the
// current line the UTF-8 continuation bytes, which add no column. A file
// starts again at line 1.
void Input::count_to(std::uint64_t to) {
  for (;;) {
    while (!file_starts_.empty() && file_starts_.front().offset == counted_) {
      file_name_ = file_starts_.front().name;
      file_starts_.pop_front();
      line_ = 1;
      line_start_ = counted_;
      continuations_ = 0;
    }
    if (counted_ >= to) return;
    std::uint64_t end = file_starts_.empty() ? to : std::min(to, file_starts_.front().offset);
    const char* p = begin_ + (counted_ - base_);
    const char* stop = begin_ + (end - base_);
    std::string_view bytes(p, static_cast<std::size_t>(stop - p));
    if (std::size_t last = bytes.rfind('\n'); last != std::string_view::npos) {
      line_ += static_cast<long>(line_feeds(bytes.substr(0, last + 1)));
      p += last + 1;
      line_start_ = offset_of(p);
      continuations_ = 0;
    }
    for (; p != stop; ++p) continuations_ += (static_cast<unsigned char>(*p) & 0xc0) == 0x80;
    counted_ = end;
  }
}

source_position Input::token_position() {
  if (token_carried_ != 0) return carried_token_position_;
  count_to(offset_of(token_start_));
  return counted_position();
}

std::string_view Input::word_before_token() const {
  auto white = [](char c) { return lexical::is_blank(static_cast<unsigned char>(c)); };
  auto word = [](char c) { return lexical::continues_identifier(static_cast<unsigned char>(c)); };
  if (token_carried_ != 0) return {};
  const char* end = token_start_;
  while (end != begin_ && white(end[-1])) --end;
  if (end == begin_) return {};
  const char* start = end - 1;
  if (word(*start))
    while (start != begin_ && word(start[-1])) --start;
  return {start, static_cast<std::size_t>(end - start)};
}

bool Input::token_starts_line() const {
  const char* p = token_start_;
  while (p != begin_ && (p[-1] == ' ' || p[-1] == '\t' || p[-1] == '\r')) --p;
  return p == begin_ ? base_ == 0 : p[-1] == '\n';
}

void Input::mark_statement_start() {
  statement_position_.reset();
  statement_offset_ = offset_of(token_start_) - token_carried_;
  if (token_carried_ != 0) statement_position_ = carried_token_position_;
}

source_position Input::statement_start() {
  if (!statement_position_) {
    count_to(statement_offset_);
    statement_position_ = counted_position();
  }
  return *statement_position_;
}

}  // namespace relsql

namespace relsql {

std::string Input::take_text(std::uint64_t from, std::uint64_t to) {
  std::string text = kept_.substr(static_cast<std::size_t>(from - kept_base_), static_cast<std::size_t>(to - from));
  kept_.erase(0, static_cast<std::size_t>(to - kept_base_));
  kept_base_ = to;
  return text;
}

}  // namespace relsql
