#include "report/diagnostics.h"

#include <algorithm>
#include <charconv>

#include "report/messages.h"
#include "text/lexical.h"
#include "text/utf8.h"

namespace relsql {

std::string shown(std::string_view text, std::string_view kept) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string s;
  for (std::size_t k = 0; k < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[k]);
    if ((c >= 0x20 && c < 0x7f) || kept.find(static_cast<char>(c)) != std::string_view::npos) {
      s += static_cast<char>(c);
      ++k;
    } else if (std::size_t n = utf8_sequence(text.substr(k));
               n && !(c == 0xc2 && static_cast<unsigned char>(text[k + 1]) < 0xa0)) {
      s += text.substr(k, n);
      k += n;
    } else {
      s += "\\x";
      s += hex[c >> 4];
      s += hex[c & 15];
      ++k;
    }
  }
  return s;
}

namespace {

// A number in decimal, written into the buffer.
std::string_view decimal(long n, char (&buffer)[24]) {
  return {buffer, static_cast<std::size_t>(std::to_chars(buffer, buffer + sizeof buffer, n).ptr - buffer)};
}

}  // namespace

std::string_view severity_name(report::severity level) {
  switch (level) {
    case report::severity::warning: return "warning";
    case report::severity::note: return "note";
    case report::severity::error: break;
  }
  return "error";
}

std::string full_message(const report& r) {
  return r.skipped.empty() ? r.message : r.message + " (" + r.skipped + ")";
}

namespace {

// The text the script shows for a report of this kind, or nothing.
std::string_view comment_text(report::kind what) {
  switch (what) {
    case report::kind::syntax_error: return message::syntax_error;
    case report::kind::stack_overflow: return message::stack_overflow;
    case report::kind::text_too_long: return message::text_too_long;
    case report::kind::unterminated_comment: return message::eof_in_comment;
    case report::kind::empty_statement:
    case report::kind::finding:
    case report::kind::schema:
    case report::kind::engine: break;
  }
  return {};
}

// The colours of a terminal's diagnostics, as compilers use them: the place
// in bold, the severity in red, magenta or cyan, the mark in green.
constexpr std::string_view bold = "\033[1m", reset = "\033[0m", green = "\033[1;32m";
std::string_view colour_of(report::severity level) {
  switch (level) {
    case report::severity::warning: return "\033[1;35m";
    case report::severity::note: return "\033[1;36m";
    case report::severity::error: break;
  }
  return "\033[1;31m";
}

// The start of a line on standard error: "FILE:LINE:COLUMN: SEVERITY: ",
// written in its parts, with no string of its own to make.
void write_line_start(Output& out, const source_position& at, report::severity level, bool colour) {
  char line[24], column[24];
  auto in = [colour](std::string_view code) { return colour ? code : std::string_view(); };
  for (std::string_view part : {in(bold), std::string_view(at.file), std::string_view(":"), decimal(at.line, line),
                                std::string_view(":"), decimal(at.column, column), std::string_view(":"), in(reset),
                                std::string_view(" "), in(colour_of(level)), severity_name(level), std::string_view(":"),
                                in(reset), std::string_view(" ")})
    out.write(part);
}

// The report's source line, shown as a diagnostic shows text, and under it
// a blank for every character shown before the report's column (a tab where
// the line has one, so that the mark stays aligned), then ^ and a ~ for
// every further character shown of the text it spans.
void write_source(Output& out, const report& r, bool colour) {
  auto characters_to = [](std::string_view text, std::size_t count) {  // the bytes of that many characters
    std::size_t k = 0;
    for (std::size_t n = 0; k < text.size() && n < count; ++n)
      do ++k;
      while (k < text.size() && lexical::continues_character(static_cast<unsigned char>(text[k])));
    return k;
  };
  std::string_view source = r.source;
  std::size_t before = characters_to(source, static_cast<std::size_t>(std::max(r.at.column, 1L) - 1));
  std::size_t marked = characters_to(source.substr(before), std::max<std::size_t>(r.width, 1));
  std::string mark;
  for (char c : shown(source.substr(0, before), "\t"))
    if (!lexical::continues_character(static_cast<unsigned char>(c))) mark += c == '\t' ? '\t' : ' ';
  std::size_t span = std::max<std::size_t>(lexical::characters_in(shown(source.substr(before, marked), "\t")), 1);
  if (colour) mark += green;
  mark += '^';
  mark.append(span - 1, '~');
  if (colour) mark += reset;
  out.write(shown(source, "\t"));
  out.put('\n');
  out.write(mark);
  out.put('\n');
}

}  // namespace

void Diagnostics::comment(Output& script, const report& r) {
  std::string_view what = comment_text(r.what);
  if (what.empty()) return;
  for (std::string_view part : {std::string_view("/* "), what, std::string_view(" ->"), std::string_view(r.token),
                                std::string_view("<-")})
    script.write(part);
  if (!r.rest.empty()) {
    script.write(" skipped: ");
    script.write(r.rest);
  }
  script.write(" */\n");
}

void Diagnostics::write(report r) {
  if (r.level == report::severity::error) ++errors_;
  if (r.level == report::severity::warning) ++warnings_;
  bool shown = error_limit_ == 0 || r.level != report::severity::error || errors_ <= error_limit_;
  if (!shown) ++unshown_;
  if (!quiet_ && shown) {
    write_line_start(out_, r.at, r.level, colour_);
    out_.write(r.message);
    for (const std::string& hint : r.hints) {
      out_.write("; ");
      out_.write(hint);
    }
    if (!r.skipped.empty()) {
      out_.write(" (");
      out_.write(r.skipped);
      out_.put(')');
    }
    out_.put('\n');
    // A line longer than a screen or two (a binary file's, a generated
    // statement's) would bury the report.
    if (show_source_ && !r.source.empty() && r.source.size() <= longest_source_line) write_source(out_, r, colour_);
    for (const report::note& n : r.notes) {
      write_line_start(out_, n.at, report::severity::note, colour_);
      out_.write(n.message);
      out_.put('\n');
    }
    if (each_at_once_) out_.flush();
  }
  if (collected_) collected_->push_back(std::move(r));
}

std::string Diagnostics::lines_of(const report& r) {
  std::string text;
  {
    Output out(text);
    Diagnostics plain(out, false);
    plain.write(r);
  }
  return text;
}

void Diagnostics::summary() {
  if (quiet_ || (errors_ == 0 && warnings_ == 0)) return;
  auto counted = [](int n, std::string_view what) {
    return std::to_string(n) + " " + std::string(what) + (n == 1 ? "" : "s");
  };
  if (unshown_ > 0)
    out_.write("relsql: " + counted(unshown_, "more error") + " not shown (--error-limit=0 shows every one)\n");
  out_.write("relsql: " + counted(errors_, "error") + ", " + counted(warnings_, "warning") + "\n");
  out_.flush();
}

}  // namespace relsql
