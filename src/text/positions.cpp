#include "text/positions.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace relsql {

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

void position_counter::count_to(std::uint64_t to, const char* held, std::uint64_t base) {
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
    const char* p = held + (counted_ - base);
    const char* stop = held + (end - base);
    std::string_view bytes(p, static_cast<std::size_t>(stop - p));
    if (std::size_t last = bytes.rfind('\n'); last != std::string_view::npos) {
      line_ += static_cast<long>(line_feeds(bytes.substr(0, last + 1)));
      p += last + 1;
      line_start_ = base + static_cast<std::uint64_t>(p - held);
      continuations_ = 0;
    }
    for (; p != stop; ++p) continuations_ += (static_cast<unsigned char>(*p) & 0xc0) == 0x80;
    counted_ = end;
  }
}

}  // namespace relsql
