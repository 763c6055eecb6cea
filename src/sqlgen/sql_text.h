// The text of SQL being built: a string that grows at either end in
// amortized constant time per character. Left-recursive steps put an opening
// before everything built so far, once per step; with room kept in front,
// that costs the opening's length, not the whole text's.
#pragma once

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace relsql {

// A part of a text, as a view. A char array part is a string literal, whose
// length comes from its type: most parts are literals, and each would
// otherwise cost a strlen.
template <std::size_t N>
constexpr std::string_view text_part(const char (&literal)[N]) {
  return {literal, N - 1};
}
constexpr std::string_view text_part(std::string_view s) { return s; }

// Copies a part to at and returns the end of the copy.
inline char* copy_part(char* at, std::string_view part) {
  return std::char_traits<char>::copy(at, part.data(), part.size()) + part.size();
}

// Appends the parts to target; no part may be a view of target. The room
// is made once, and only when the string lacks it: reserve is a call even
// when it has nothing to do. From three parts on, the string is resized
// once and the parts copied into it: that writes the new characters twice
// but saves a library call per part, which costs more.
template <class... Parts>
void append(std::string& target, const Parts&... parts) {
  std::size_t size = target.size() + (text_part(parts).size() + ...);
  if constexpr (sizeof...(parts) >= 3) {
    std::size_t old = target.size();
    target.resize(size);
    char* at = target.data() + old;
    ((at = copy_part(at, text_part(parts))), ...);
  } else {
    if (size > target.capacity()) target.reserve(size);
    (target.append(text_part(parts)), ...);
  }
}

// The parts joined into a new string.
template <class... Parts>
std::string cat(const Parts&... parts) {
  std::string s;
  append(s, parts...);
  return s;
}

class sql_text {
 public:
  // A swap rather than a move assignment, whose inlined copy of a short
  // string GCC 12 can take for an overlapping one (-Wrestrict).
  sql_text& operator=(std::string s) {
    buf_.swap(s);
    start_ = 0;
    return *this;
  }

  std::size_t size() const { return buf_.size() - start_; }
  bool empty() const { return buf_.size() == start_; }
  std::size_t capacity() const { return buf_.capacity(); }
  std::string_view view() const { return std::string_view(buf_).substr(start_); }
  operator std::string_view() const { return view(); }

  // Empties the text; the room in front stays.
  void clear() { buf_.resize(start_); }
  void swap(sql_text& other) noexcept {
    buf_.swap(other.buf_);
    std::swap(start_, other.start_);
  }

  // The parts joined, appended, prepended or in place of the text. No part
  // may be a view of this text.
  template <class... Parts>
  void append(const Parts&... parts) {
    relsql::append(buf_, parts...);
  }
  template <class... Parts>
  void prepend(const Parts&... parts) {
    std::size_t n = (text_part(parts).size() + ...);
    if (n > start_) make_room_in_front(n);
    start_ -= n;
    char* at = buf_.data() + start_;
    ((at = copy_part(at, text_part(parts))), ...);
  }
  template <class... Parts>
  void assign(const Parts&... parts) {
    start_ = 0;
    if constexpr (sizeof...(parts) == 1) {
      buf_.assign(text_part(parts)...);
    } else {
      buf_.clear();
      append(parts...);
    }
  }

  // Empties the text, with room for `room` characters in front of it, for
  // a text that will most likely have something put in front; the caller
  // appends the new text to the string returned.
  std::string& clear_with_room(std::size_t room) {
    start_ = std::max(start_, room);
    buf_.resize(start_);
    return buf_;
  }

  void enclose(std::string_view before, std::string_view after) {
    prepend(before);
    append(after);
  }

  // Keeps only the characters [begin, end).
  void keep(std::size_t begin, std::size_t end) {
    buf_.resize(start_ + end);
    start_ += begin;
  }

  // The characters, for edits in place.
  std::span<char> chars() { return {buf_.data() + start_, size()}; }

 private:
  void make_room_in_front(std::size_t n);

  std::string buf_;  // the text is buf_[start_, buf_.size()); before it, room
  std::size_t start_ = 0;
};

}  // namespace relsql
