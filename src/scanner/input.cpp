#include "scanner/input.h"

#include <algorithm>
#include <cstring>

#include "text/lexical.h"

namespace relsql {

namespace {
constexpr std::size_t block_size = 1 << 16;
// The most one refill takes.
constexpr std::size_t max_refill = 8192;
}  // namespace

Input::Input(int fd) : positions_(standard_input), source_(fd), block_(new char[block_size]) {
  next_ = end_ = data_end_ = token_start_ = begin_ = block_.get();
}

Input::Input(std::vector<std::string> paths, std::function<void(std::string_view)> file_error,
             std::function<bool(std::string&)> each_line)
    : positions_({}), source_(std::move(paths), std::move(file_error), positions_, std::move(each_line)),
      block_(new char[block_size]) {
  next_ = end_ = data_end_ = token_start_ = begin_ = block_.get();
}

namespace {

// The bytes without the UTF-8 byte-order mark they may start with, which
// is no character the user wrote (byte_source.h leaves it out of files).
std::string_view past_byte_order_mark(std::string_view bytes) {
  constexpr std::string_view mark = "\xef\xbb\xbf";
  return bytes.starts_with(mark) ? bytes.substr(mark.size()) : bytes;
}

}  // namespace

Input::Input(std::string_view bytes, std::string_view name)
    : positions_(name), data_end_(bytes.data() + bytes.size()) {
  next_ = end_ = token_start_ = begin_ = past_byte_order_mark(bytes).data();
}

Input::Input(std::function<bool(std::string&)> read_line)
    : positions_(standard_input), source_(std::move(read_line)), block_(new char[block_size]) {
  next_ = end_ = data_end_ = token_start_ = begin_ = block_.get();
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
      const void* stop = std::memchr(next_, source_.by_lines() ? '\n' : ';', std::min(room, available));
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
      if (source_.error()) return false;
      eof_ = true;
      end_ = data_end_;
      return available > 0;
    }
  }
}

// Hands out the next refill, and keeps a copy of it when asked to.
bool Input::refill() {
  if (!fill()) return false;
  kept_.add({next_, static_cast<std::size_t>(end_ - next_)});
  return true;
}

// Reads the next block of the input after the bytes not yet consumed, which
// move to the front of the block first; false when nothing more can be read.
bool Input::read_more() {
  if (source_.done()) return false;
  std::size_t kept = static_cast<std::size_t>(data_end_ - next_);
  token_carried_ += static_cast<std::size_t>(next_ - token_start_);
  // What is consumed is gone after the move: count it, and keep where a
  // token that began in it starts.
  if (token_carried_ == static_cast<std::size_t>(next_ - token_start_)) {
    count_to(offset_of(token_start_));
    carried_token_position_ = counted_position();
  }
  count_to(offset_of(next_));
  if (next_ != begin_) held_from_line_start_ = next_[-1] == '\n';
  base_ = offset_of(next_);
  std::memmove(block_.get(), next_, kept);
  next_ = end_ = token_start_ = block_.get();
  data_end_ = next_ + kept;
  std::size_t n = source_.read(block_.get() + kept, block_size - kept, offset_of(data_end_));
  data_end_ += n;
  return n > 0;
}

source_position Input::token_position() {
  if (token_carried_ != 0) return carried_token_position_;
  count_to(offset_of(token_start_));
  return counted_position();
}

source_position Input::token_position_ahead() const {
  if (token_carried_ != 0) return carried_token_position_;
  position_counter ahead = positions_;
  ahead.count_to(offset_of(token_start_), begin_, base_);
  return ahead.position();
}

std::string_view Input::word_before_token() const {
  if (token_carried_ != 0) return {};
  return word_ending_at(token_start_);
}

std::string_view Input::word_ending_at(const char* end) const {
  auto white = [](char c) { return lexical::is_blank(static_cast<unsigned char>(c)); };
  auto word = [](char c) { return lexical::continues_identifier(static_cast<unsigned char>(c)); };
  while (end != begin_ && white(end[-1])) --end;
  if (end == begin_) return {};
  const char* start = end - 1;
  if (word(*start))
    while (start != begin_ && word(start[-1])) --start;
  return {start, static_cast<std::size_t>(end - start)};
}

bool Input::starts_line(const char* p) const {
  while (p != begin_ && (p[-1] == ' ' || p[-1] == '\t' || p[-1] == '\r')) --p;
  return p == begin_ ? held_from_line_start_ : p[-1] == '\n';
}

void Input::mark_statement_start() {
  statement_position_.reset();
  statement_offset_ = offset_of(token_start_) - token_carried_;
  if (token_carried_ != 0) statement_position_ = carried_token_position_;
}

source_position Input::statement_start() {
  if (!statement_position_) {
    positions_.count_to(statement_offset_, begin_, base_);
    statement_position_ = counted_position();
  }
  return *statement_position_;
}

std::string_view Input::line_at(std::uint64_t offset) const {
  if (offset < base_ || offset > offset_of(data_end_)) return {};
  const char* at = begin_ + (offset - base_);
  // A line counted to starts no earlier than its file, which may follow
  // one that ends without a line feed.
  std::uint64_t counted_line = positions_.line_start();
  const char* floor = counted_line >= base_ && counted_line <= offset ? begin_ + (counted_line - base_) : begin_;
  const char* start = at;
  while (start != floor && start[-1] != '\n') --start;
  if (start == begin_ && !held_from_line_start_) return {};  // it began in a block no longer held
  const char* end = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(data_end_ - at)));
  return {start, static_cast<std::size_t>((end ? end : data_end_) - start)};
}

}  // namespace relsql
