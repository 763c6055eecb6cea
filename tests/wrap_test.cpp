#include "output/wrap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace relsql {
namespace {

std::string wrapped(std::string text) {
  word_wrap(text, 80);
  return text;
}

TEST(WordWrap, BreaksBeforeTheFirstWordThatDoesNotFit) {
  std::string text =
      "Select distinct * from (Select distinct * from SUPPLIERS WHERE CITY='LONDON') cross join "
      "(Select distinct * from PARTS)";
  std::string first = "Select distinct * from (Select distinct * from SUPPLIERS WHERE CITY='LONDON')";
  ASSERT_EQ(first.size(), 77u);
  EXPECT_EQ(wrapped(text), first + "\ncross join (Select distinct * from PARTS)");
}

TEST(WordWrap, LinesStayBelowEightyColumns) {
  std::string seventy_nine = std::string(39, 'a') + " " + std::string(39, 'b');
  EXPECT_EQ(wrapped(seventy_nine), seventy_nine);
  std::string eighty = std::string(40, 'a') + " " + std::string(39, 'b');
  EXPECT_EQ(wrapped(eighty), std::string(40, 'a') + "\n" + std::string(39, 'b'));
  std::string several = "aaaa bbbb " + std::string(70, 'c') + " dd";
  EXPECT_EQ(wrapped(several), "aaaa bbbb\n" + std::string(70, 'c') + " dd");
}

TEST(WordWrap, NeverBreaksTextWithoutWhiteSpace) {
  std::string ninety(90, 'x');
  EXPECT_EQ(wrapped(ninety), ninety);
  EXPECT_EQ(wrapped(ninety + " y"), ninety + "\ny");
  EXPECT_EQ(wrapped(" " + ninety + " "), " " + ninety + "\n");
}

TEST(WordWrap, KeepsTheTextsLength) {
  std::string text;
  for (int i = 0; i < 100; ++i) text += "word" + std::to_string(i) + " ";
  std::string result = wrapped(text);
  EXPECT_EQ(result.size(), text.size());
  std::size_t start = 0;
  for (std::size_t nl; (nl = result.find('\n', start)) != std::string::npos; start = nl + 1)
    EXPECT_LT(nl - start, 80u);
}

// A segment is a run of blanks and the run of other characters after it; a
// line may break only at a segment's first blank, and only where a
// character other than a blank comes before it.
std::size_t first_segment_width(std::string_view line) {
  std::size_t word = line.find_first_not_of(' ');
  if (word == std::string_view::npos) return line.size();
  std::size_t end = line.find(' ', word);
  return end == std::string_view::npos ? line.size() : end;
}

// What a wrapping of text must be, checked without wrapping it again: only
// blanks became line feeds, each at a place a line may break; a line of 80
// or more holds one segment; and no line could have taken the segment that
// starts the next one (the broken blank counts as one column).
void expect_greedy_wrapping(const std::string& text, const std::string& result) {
  ASSERT_EQ(result.size(), text.size()) << '[' << text << ']';
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t k = 0; k < result.size(); ++k) {
    if (result[k] == text[k]) continue;
    ASSERT_TRUE(result[k] == '\n' && text[k] == ' ') << "position " << k << " of [" << text << ']';
    ASSERT_TRUE(k > start && text[k - 1] != ' ') << "break after a blank at " << k << " of [" << text << ']';
    lines.push_back(std::string_view(result).substr(start, k - start));
    start = k + 1;
  }
  lines.push_back(std::string_view(result).substr(start));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    if (line.size() >= 80) {
      EXPECT_EQ(first_segment_width(line), line.size()) << "wide line [" << line << ']';
    }
    if (i + 1 < lines.size()) {
      EXPECT_GE(line.size() + 1 + first_segment_width(lines[i + 1]), 80u)
          << "[" << line << "] could hold the start of [" << lines[i + 1] << ']';
    }
  }
}

TEST(WordWrap, EveryLineIsAsFullAsItCanBe) {
  unsigned seed = 12345;
  auto random = [&seed](unsigned n) { return (seed = seed * 1103515245 + 12345) / 65536 % n; };
  for (int round = 0; round < 3000; ++round) {
    std::string text(random(3), ' ');
    for (unsigned words = random(30); words > 0; --words) {
      text += std::string(random(4) == 0 ? random(120) : random(12), 'w');
      text += std::string(1 + random(3), ' ');
    }
    if (!text.empty() && random(2)) text.pop_back();
    expect_greedy_wrapping(text, wrapped(text));
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace relsql
