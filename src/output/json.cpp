/*
 * Escapes text for JSON in one pass, copying valid UTF-8 sequences whole.
 */
#include "output/json.h"

#include "text/utf8.h"

namespace relsql {

void append_json_string(std::string& out, std::string_view s) {
  static constexpr char hex[] = "0123456789abcdef";
  out += '"';
  for (std::size_t k = 0; k < s.size();) {
    // Unsigned, so that bytes from 0x80 do not compare as negative.
    unsigned char c = static_cast<unsigned char>(s[k]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7f) {
      out += "\\u00";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else if (c >= 0x80) {
      std::size_t n = utf8_sequence(s.substr(k));
      out += n ? s.substr(k, n) : "\xef\xbf\xbd";
      // An invalid byte is skipped alone, so reading resumes right after it.
      k += n ? n : 1;
      continue;
    } else {
      out += static_cast<char>(c);
    }
    ++k;
  }
  out += '"';
}

}  // namespace relsql
