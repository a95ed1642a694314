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

}  // namespace
}  // namespace demo
