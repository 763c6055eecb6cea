// The byte source of the scanner: standard input, files read one after the
// other as if concatenated, or a memory buffer. It reads in large blocks but
// hands the bytes out refill by refill, as a statement-sized reader would
// take them: up to and including the next ";" (the next line feed from a
// terminal), so that the end-of-file indicator is set when such a refill
// meets the end of the input. A read error is sticky: once set, get() keeps
// returning end_of_input.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "output/output.h"

namespace relsql {

// Where a character stands: the file as named on the command line
// ("<stdin>" for standard input), and its line and column, both from 1. A
// column counts characters: a UTF-8 sequence is one, and so is a tab.
struct source_position {
  std::string_view file;
  long line = 0, column = 0;
};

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
  // Reads the lines a line editor hands out (each with its line feed) as
  // standard input at a terminal; read_line returns false at the end.
  explicit Input(std::function<bool(std::string&)> read_line);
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
  // up to the end of the current refill, and returns them.
  template <class Keep>
  std::string_view take_while(Keep keep) {
    if (next_ == end_ && !refill()) return {};
    const char* start = next_;
    while (next_ != end_ && keep(static_cast<unsigned char>(*next_))) ++next_;
    return {start, static_cast<std::size_t>(next_ - start)};
  }
  // The current refill's bytes not yet consumed are [position(),
  // refill_end()); a scanner loop walks them with a pointer of its own, which
  // the compiler keeps in a register, and then consumes up to it. What lies
  // beyond needs a refill, which may move the bytes handed out before.
  const char* position() const { return next_; }
  const char* refill_end() const { return end_; }
  void consume_to(const char* p) { next_ = p; }
  // The scanner begins a token here: the bytes from here on are the token
  // being matched, which decides the room of a refill (see refill_room).
  void start_token() {
    token_start_ = next_;
    token_carried_ = 0;
  }
  // The end-of-file indicator: set by the refill that meets the end of the
  // input, even when it read bytes before it.
  bool eof() const { return eof_; }
  // The error indicator: set once a read of standard input failed.
  bool error() const { return error_ != 0; }
  // Whether the source being read is a terminal.
  bool is_terminal() const { return terminal_; }
  // Where the token being matched starts (see start_token). Positions are
  // asked for in the order of the input.
  source_position token_position();
  // The offset of the token being matched in the whole input.
  std::uint64_t token_offset() const { return offset_of(token_start_) - token_carried_; }
  // Marks the token being matched as the start of a statement, whose
  // position is worked out only when asked for (before any later one).
  void mark_statement_start();
  source_position statement_start();
  // The position of an offset (not before one already asked for).
  source_position position_at(std::uint64_t offset) {
    count_to(offset);
    return counted_position();
  }
  // The word (identifier characters, or else one character) that ends
  // before the token being matched, past white space, while it is held.
  std::string_view word_before_token() const;
  std::uint64_t offset_of_view(std::string_view held) const { return offset_of(held.data()); }
  // Whether only blanks stand before the token on its line (as far as the
  // bytes held show).
  bool token_starts_line() const;
  // Up to n of the bytes after the current position, without reading.
  std::string_view ahead(std::size_t n) const {
    return {next_, std::min(n, static_cast<std::size_t>(end_ - next_))};
  }
  bool failed_files() const { return failed_files_; }

  // Offsets in the whole input: where the last statement marked starts, and
  // where the next byte to consume stands.
  std::uint64_t statement_offset() const { return statement_offset_; }
  std::uint64_t consumed_offset() const { return offset_of(next_); }
  // Keeps a copy of the bytes handed out from here on, so that the text of
  // a statement can be shown after its parse.
  void keep_text() {
    keeping_ = true;
    kept_base_ = offset_of(next_);
  }
  // The kept bytes from offset `from` up to offset `to`, neither before the
  // `to` of the last call; the bytes before `to` are no longer kept.
  std::string take_text(std::uint64_t from, std::uint64_t to);

 private:
  bool refill();
  bool fill();
  std::size_t refill_room();
  bool read_more();
  void count_to(std::uint64_t offset);
  source_position counted_position() const {
    return {file_name_, line_, static_cast<long>(counted_ - line_start_ - continuations_) + 1};
  }
  std::uint64_t offset_of(const char* p) const { return base_ + static_cast<std::uint64_t>(p - begin_); }
  bool open_next();
  void close_current();
  void report(const std::string& path, int error);

  std::vector<std::string> paths_;  // files still to open, in order
  std::size_t next_path_ = 0;
  Output* diagnostics_ = nullptr;
  std::string current_path_;
  int fd_ = -1;
  bool owns_fd_ = false;
  // The bytes read and not yet consumed are [next_, data_end_) of block_;
  // the current refill ends at end_. Left uninitialized: a short input
  // touches only the pages it is read into.
  std::unique_ptr<char[]> block_;
  const char* next_ = nullptr;
  const char* end_ = nullptr;
  const char* data_end_ = nullptr;
  bool source_done_ = false;  // nothing more can be read
  // The token being matched started at token_start_, after token_carried_
  // of its bytes that were read into an earlier block.
  const char* token_start_ = nullptr;
  std::size_t token_carried_ = 0;
  std::size_t scanner_buffer_ = 16384;  // see refill_room
  // Positions: the bytes before offset counted_ are counted, into the line
  // and column of the byte at counted_ and the file it lies in. begin_ is the
  // first byte held, base_ its offset in the whole input; each later file
  // starts at an offset of file_starts_.
  const char* begin_ = nullptr;
  std::uint64_t base_ = 0, counted_ = 0;
  long line_ = 1;
  std::uint64_t line_start_ = 0, continuations_ = 0;  // of the line: its offset, its UTF-8 continuation bytes so far
  std::string_view file_name_;  // "<stdin>", or one of paths_
  struct file_start {
    std::uint64_t offset;
    std::string_view name;
  };
  std::deque<file_start> file_starts_;
  source_position carried_token_position_;  // of a token that began in an earlier block
  std::uint64_t statement_offset_ = 0;
  std::optional<source_position> statement_position_;
  std::function<bool(std::string&)> read_line_;
  std::string unread_line_;  // what read_line_ gave and the block had no room for
  bool keeping_ = false;
  std::string kept_;  // the bytes from offset kept_base_ on
  std::uint64_t kept_base_ = 0;
  bool eof_ = false;
  int error_ = 0;
  bool terminal_ = false;
  bool failed_files_ = false;
};

}  // namespace relsql
