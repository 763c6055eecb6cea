// The input of the scanner: the bytes of a source (byte_source.h) or of a
// memory buffer, read in large blocks but handed out refill by refill, as a
// statement-sized reader would take them: up to and including the next ";"
// (the next line feed from a terminal), so that the end-of-file indicator
// is set when such a refill meets the end of the input. A read error is
// sticky: once set, get() keeps returning end_of_input. It tells the
// positions of what it hands out (text/positions.h) and keeps their text
// when asked to (kept_text.h).
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "output/output.h"
#include "scanner/byte_source.h"
#include "scanner/kept_text.h"
#include "text/positions.h"

namespace relsql {

class Input {
 public:
  static constexpr int end_of_input = -1;

  // The sources of byte_source.h, or the bytes in memory.
  explicit Input(int fd);
  Input(std::vector<std::string> paths, std::function<void(std::string_view)> file_error,
        std::function<bool(std::string&)> each_line = {});
  // Bytes in memory; positions name them `name`, which outlives the input.
  // A byte-order mark at their start is left out, as at a file's.
  explicit Input(std::string_view bytes, std::string_view name = standard_input);
  explicit Input(std::function<bool(std::string&)> read_line);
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
  bool error() const { return source_.error() != 0; }
  // Whether the source being read is a terminal.
  bool is_terminal() const { return source_.is_terminal(); }
  // Where the token being matched starts (see start_token). Positions are
  // asked for in the order of the input.
  source_position token_position();
  // The same, counted on a copy of the count: for a report made before
  // those of earlier positions that the statement may still ask for.
  source_position token_position_ahead() const;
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
  // The same before a word that word_before_token gave.
  std::string_view word_before(std::string_view held) const { return word_ending_at(held.data()); }
  std::uint64_t offset_of_view(std::string_view held) const { return offset_of(held.data()); }
  // The line that holds the byte at offset, up to its line feed or as far
  // as it was read; nothing when its start is no longer held.
  std::string_view line_at(std::uint64_t offset) const;
  // The bytes held from offset `from` up to the token being matched;
  // nothing when they are no longer all held.
  std::string_view held_before_token(std::uint64_t from) const {
    if (token_carried_ != 0 || from < base_ || from > offset_of(token_start_)) return {};
    const char* start = begin_ + (from - base_);
    return {start, static_cast<std::size_t>(token_start_ - start)};
  }
  // Whether only blanks stand before the token on its line (as far as the
  // bytes held show).
  bool token_starts_line() const { return starts_line(token_start_); }
  // The same of a word that word_before_token gave.
  bool starts_line(std::string_view held) const { return starts_line(held.data()); }
  // Up to n of the bytes after the current position, without reading.
  std::string_view ahead(std::size_t n) const {
    return {next_, std::min(n, static_cast<std::size_t>(end_ - next_))};
  }
  bool failed_files() const { return source_.failed_files(); }

  // Offsets in the whole input: where the last statement marked starts, and
  // where the next byte to consume stands.
  std::uint64_t statement_offset() const { return statement_offset_; }
  std::uint64_t consumed_offset() const { return offset_of(next_); }
  // Keeps a copy of the bytes handed out from here on, so that the text of
  // a statement can be shown after its parse.
  void keep_text() { kept_.start(offset_of(next_)); }
  // The kept bytes from offset `from` up to offset `to`, neither before the
  // `to` of the last call; the bytes before `to` are no longer kept.
  std::string take_text(std::uint64_t from, std::uint64_t to) { return kept_.take(from, to); }
  bool keeping_text() const { return kept_.keeping(); }
  std::size_t kept_text_size() const { return kept_.size(); }
  // A view of the kept bytes from offset `from` up to offset `to`, valid
  // until the next refill or take_text.
  std::string_view kept_text_view(std::uint64_t from, std::uint64_t to) const { return kept_.view(from, to); }

 private:
  bool refill();
  bool fill();
  std::string_view word_ending_at(const char* end) const;
  bool starts_line(const char* p) const;
  std::size_t refill_room();
  bool read_more();
  // Positions are counted only forward: a statement's start not yet placed
  // is placed on the way past it.
  void count_to(std::uint64_t offset) {
    if (!statement_position_ && statement_offset_ < offset) statement_start();
    positions_.count_to(offset, begin_, base_);
  }
  source_position counted_position() const { return positions_.position(); }
  std::uint64_t offset_of(const char* p) const { return base_ + static_cast<std::uint64_t>(p - begin_); }

  position_counter positions_;
  byte_source source_;
  // The bytes read and not yet consumed are [next_, data_end_) of block_;
  // the current refill ends at end_. Left uninitialized: a short input
  // touches only the pages it is read into.
  std::unique_ptr<char[]> block_;
  const char* next_ = nullptr;
  const char* end_ = nullptr;
  const char* data_end_ = nullptr;
  // The token being matched started at token_start_, after token_carried_
  // of its bytes that were read into an earlier block.
  const char* token_start_ = nullptr;
  std::size_t token_carried_ = 0;
  std::size_t scanner_buffer_ = 16384;  // see refill_room
  // begin_ is the first byte held, base_ its offset in the whole input;
  // whether a line starts there.
  const char* begin_ = nullptr;
  std::uint64_t base_ = 0;
  bool held_from_line_start_ = true;
  source_position carried_token_position_;  // of a token that began in an earlier block
  std::uint64_t statement_offset_ = 0;
  std::optional<source_position> statement_position_;
  kept_text kept_;
  bool eof_ = false;
};

}  // namespace relsql
