// Positions in the input: the line and column of an offset, counted from
// the bytes as they pass, file by file (the scanner's input), and the
// position after a text, which the checks and the JSON of a statement
// count from its start. Only the library's record of a position and the
// lexical classes are included.
#pragma once

#include <cstdint>
#include <deque>
#include <string_view>

#include "relsql/relsql.h"
#include "text/lexical.h"

namespace relsql {

// The position just after a text that starts at p: a line feed starts a new
// line, a UTF-8 character counts one column.
constexpr source_position position_after(source_position p, std::string_view text) {
  for (char c : text) {
    if (c == '\n') {
      ++p.line;
      p.column = 1;
    } else if (!lexical::continues_character(static_cast<unsigned char>(c))) {
      ++p.column;
    }
  }
  return p;
}

// Counts the bytes of the input up to an offset, once each, in the order of
// the input: lines by their line feeds, and on the current line the UTF-8
// continuation bytes, which add no column. Each file starts again at line 1.
class position_counter {
 public:
  explicit position_counter(std::string_view file) : file_name_(file) {}

  // The file named `name` starts at this offset of the input (not before
  // the offsets counted).
  void file_starts_at(std::uint64_t offset, std::string_view name) { file_starts_.push_back({offset, name}); }
  // Counts up to offset `to`, no further than the bytes held: `held` is
  // the byte at offset `base`, and the bytes from the count on are held.
  void count_to(std::uint64_t to, const char* held, std::uint64_t base);
  // The position of the offset counted to.
  source_position position() const {
    return {file_name_, line_, static_cast<long>(counted_ - line_start_ - continuations_) + 1};
  }
  // The offset where the line of the offset counted to starts: after a
  // line feed, or where its file starts.
  std::uint64_t line_start() const { return line_start_; }

 private:
  std::uint64_t counted_ = 0;  // the bytes before this offset are counted
  long line_ = 1;
  std::uint64_t line_start_ = 0, continuations_ = 0;  // of the line: its offset, its UTF-8 continuation bytes so far
  std::string_view file_name_;
  struct file_start {
    std::uint64_t offset;
    std::string_view name;
  };
  std::deque<file_start> file_starts_;
};

}  // namespace relsql
