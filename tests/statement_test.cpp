/*
 * Checks word_wrap at width 80 and the get_word measurement under it. Most tests go through
 * wrapped, which takes its text by value because word_wrap edits in place, and compare the result
 * with a literal. The random test compares it instead with wrapped_by_segments, a plain loop over
 * get_word that serves as the reference.
 */
#include "output/statement.h"

#include <gtest/gtest.h>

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
  // The next segment, " cross", is 6 wide: 77 + 6 = 83 does not fit, so its blank becomes the line
  // feed.
  ASSERT_EQ(first.size(), 77u);
  EXPECT_EQ(wrapped(text), first + "\ncross join (Select distinct * from PARTS)");
}

TEST(WordWrap, LinesStayBelowEightyColumns) {
  std::string seventy_nine = std::string(39, 'a') + " " + std::string(39, 'b');
  EXPECT_EQ(wrapped(seventy_nine), seventy_nine);
  std::string eighty = std::string(40, 'a') + " " + std::string(39, 'b');
  EXPECT_EQ(wrapped(eighty), std::string(40, 'a') + "\n" + std::string(39, 'b'));
  // 9 + 1 + 70 is exactly 80, one too many, so the break comes before the c's; 70 + 3 then fits.
  std::string several = "aaaa bbbb " + std::string(70, 'c') + " dd";
  EXPECT_EQ(wrapped(several), "aaaa bbbb\n" + std::string(70, 'c') + " dd");
}

TEST(WordWrap, NeverBreaksTextWithoutWhiteSpace) {
  std::string ninety(90, 'x');
  EXPECT_EQ(wrapped(ninety), ninety);
  EXPECT_EQ(wrapped(ninety + " y"), ninety + "\ny");
  // The leading blank belongs to the first segment and stays; the trailing one is a segment of its
  // own and turns into the break.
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

// The wrapping of blank-only text, which generated SQL is, must be the
// segment-by-segment wrapping: segments placed while they fit, a break at
// the first white space of the segment that does not.
std::string wrapped_by_segments(std::string text) {
  std::size_t start = 0, placed = 0;
  for (std::size_t w; (w = get_word(text, start + placed)) != 0;) {
    // An empty line takes a segment of any width; otherwise a 90-column word would have its first
    // letter overwritten below.
    if (placed + w < 80 || placed == 0) {
      placed += w;
    } else {
      text[start + placed] = '\n';
      start += placed + 1;
      placed = 0;
    }
  }
  return text;
}

TEST(WordWrap, BlankOnlyTextWrapsAsSegmentBySegment) {
  unsigned seed = 12345;
  // The fixed seed and wrapping unsigned arithmetic repeat the same texts on every run.
  auto random = [&seed](unsigned n) { return (seed = seed * 1103515245 + 12345) / 65536 % n; };
  for (int round = 0; round < 2000; ++round) {
    std::string text(random(3), ' ');
    for (unsigned words = random(30); words > 0; --words) {
      text += std::string(random(4) == 0 ? random(120) : random(12), 'w');
      text += std::string(1 + random(3), ' ');
    }
    if (!text.empty() && random(2)) text.pop_back();
    ASSERT_EQ(wrapped(text), wrapped_by_segments(text)) << '[' << text << ']';
  }
}

TEST(GetWord, MeasuresWhiteSpaceAndWordAndTurnsTabsIntoBlanks) {
  std::string text = "ab\t\ncd ef";
  EXPECT_EQ(get_word(text, 0), 2u);
  // Two white space characters plus "cd"; the line feed becomes a blank as well as the tab.
  EXPECT_EQ(get_word(text, 2), 4u);
  EXPECT_EQ(text, "ab  cd ef");
  EXPECT_EQ(get_word(text, 6), 3u);
  EXPECT_EQ(get_word(text, 9), 0u);
}

}  // namespace
}  // namespace relsql
