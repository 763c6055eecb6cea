// A copy of the input's bytes as they are handed out, kept from an offset
// on until taken, so that a statement's text can be shown after its parse.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace relsql {

class kept_text {
 public:
  // Keeps the bytes handed out from this offset on.
  void start(std::uint64_t offset) {
    keeping_ = true;
    base_ = offset;
  }
  // The bytes handed out next, kept when keeping.
  void add(std::string_view bytes) {
    if (keeping_) text_.append(bytes);
  }
  bool keeping() const { return keeping_; }
  std::size_t size() const { return text_.size(); }
  // A view of the kept bytes from offset `from` up to offset `to`, valid
  // until more are kept or taken.
  std::string_view view(std::uint64_t from, std::uint64_t to) const {
    return std::string_view(text_).substr(static_cast<std::size_t>(from - base_), static_cast<std::size_t>(to - from));
  }
  // The kept bytes from offset `from` up to offset `to`, neither before the
  // `to` of the last call; the bytes before `to` are no longer kept.
  std::string take(std::uint64_t from, std::uint64_t to) {
    std::string taken = text_.substr(static_cast<std::size_t>(from - base_), static_cast<std::size_t>(to - from));
    text_.erase(0, static_cast<std::size_t>(to - base_));
    base_ = to;
    return taken;
  }

 private:
  bool keeping_ = false;
  std::string text_;  // the bytes from offset base_ on
  std::uint64_t base_ = 0;
};

}  // namespace relsql
