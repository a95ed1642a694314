// The display-line table as the text scenes read it: 22-byte records, the title entry, and
// the widest entry's centring.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "demo/display_lines.h"

namespace demo {
namespace {

TEST(DisplayLines, RecordsAreALengthByteAndZeroPaddedCharacters) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(DisplayLines.data());
  for (std::size_t i = 0; i < kDisplayLineCount; ++i) {
    const std::uint8_t* record = bytes + i * 22;
    const std::uint8_t length = record[0];
    ASSERT_GE(length, 1) << "entry " << i << " is empty";
    ASSERT_LE(length, 21) << "entry " << i;
    for (std::size_t k = 1 + length; k < 22; ++k) {
      EXPECT_EQ(record[k], 0) << "entry " << i << " byte " << k;
    }
  }
}

TEST(DisplayLines, TitlePairAndStoryShape) {
  EXPECT_EQ(DisplayLines[kTitleLine].Text(), "zorbeline");
  EXPECT_NE(DisplayLines[kTitleLeadLine].Text(), DisplayLines[kTitleLine].Text());
  EXPECT_EQ(kFirstStoryLine + kStoryLineCount, kDisplayLineCount);
  // Scene 5 centres its words by length and shifts them by up to 3 pixels: every flash
  // word must stay inside the page, and the short phrases are one to four words.
  for (std::size_t i = kFirstFlashLine; i < kFirstFlashLine + kFlashLineCount; ++i) {
    const std::string_view text = DisplayLines[i].Text();
    EXPECT_NE(text.front(), ' ') << i;
    EXPECT_NE(text.back(), ' ') << i;
    EXPECT_LE(std::count(text.begin(), text.end(), ' '), 3) << i;
    EXPECT_LE(CentredX(DisplayLines[i].length) + 3 + text.size() * 15, 320u) << i;
  }
}

TEST(DisplayLines, CentringOfTheWidestAndNarrowestLines) {
  EXPECT_EQ(CentredX(21), 2);  // 315 pixels wide
  EXPECT_EQ(CentredX(9), 92);  // "zorbeline": 135 wide
  EXPECT_EQ(CentredX(1), 152);
}

TEST(DisplayLines, StoryFallsOneRowASecondThenHoldsItsLastLine) {
  struct Case {
    std::uint16_t tickSeconds;
    std::size_t entry;
    std::int16_t y;
  };
  const Case cases[] = {
      // clang-format off
      {0, 19, 5},      // the first line at the top
      {1, 20, 23},
      {9, 28, 167},    // the tenth line at the bottom
      {10, 29, 5},     // the eleventh again at the top, over the blurred remains
      {19, 38, 167},   // the last line
      {20, 38, 167},   // past the text: the last line holds where it fell
      {0xFFFF, 38, 167},
      // clang-format on
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StoryLineEntry(c.tickSeconds), c.entry) << c.tickSeconds;
    EXPECT_EQ(StoryLineY(c.tickSeconds), c.y) << c.tickSeconds;
  }
}

}  // namespace
}  // namespace demo
