#include "sqlgen/sql_text.h"

namespace relsql {

// Leaves at least n characters of room in front: n and as much again as the
// text holds, so that the next growth waits until the text has doubled. The
// text moves back within its buffer when that is large enough; a new buffer
// also has the text's length of room at the back.
void sql_text::make_room_in_front(std::size_t n) {
  std::size_t length = size(), room = n + length;
  if (room + length <= buf_.capacity()) {
    buf_.resize(room + length);
    std::char_traits<char>::move(buf_.data() + room, buf_.data() + start_, length);
  } else {
    std::string grown;
    grown.reserve(room + 2 * length);
    grown.resize(room);
    grown.append(view());
    buf_.swap(grown);
  }
  start_ = room;
}

}  // namespace relsql
