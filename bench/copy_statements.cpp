// The reference bench/run compares relsql with: a program that does none of
// the translation's work but its bare minimum, copying each statement of
// standard input (up to and including its ";") into a std::string and
// writing the statements out in 64 KiB blocks.
#include <unistd.h>

#include <cstring>
#include <string>

namespace {

bool write_all(const std::string& s) {
  for (std::size_t done = 0; done < s.size();) {
    ssize_t n = ::write(STDOUT_FILENO, s.data() + done, s.size() - done);
    if (n < 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

int main() {
  std::string block(1 << 16, '\0'), statement, out;
  ssize_t n;
  while ((n = ::read(STDIN_FILENO, block.data(), block.size())) > 0) {
    const char* p = block.data();
    const char* end = p + n;
    while (p != end) {
      const char* semicolon = static_cast<const char*>(std::memchr(p, ';', static_cast<std::size_t>(end - p)));
      const char* stop = semicolon ? semicolon + 1 : end;
      statement.append(p, stop);
      p = stop;
      if (!semicolon) break;
      out += statement;
      statement.clear();
      if (out.size() >= block.size()) {
        if (!write_all(out)) return 2;
        out.clear();
      }
    }
  }
  out += statement;
  return write_all(out) && n == 0 ? 0 : 2;
}
