// Scene 8's scrolled frame: which picture row lands on which frame row, and the pulse.
#include <gtest/gtest.h>

#include "demo/scene_steps.h"
#include "machine/machine.h"

namespace demo {
namespace {

constexpr machine::FarPointer kPicture{0x0008, 0x2000};  // offsets as the heap hands them out
constexpr machine::FarPointer kFrame{0x0000, 0x3800};
constexpr std::uint32_t kLongPage = 64'030;

class ScrollFrame : public ::testing::Test {
 protected:
  ScrollFrame() {
    // Every byte of the picture names its own row and column, so a landed byte says where
    // it came from; the 30 bytes past row 199 are marked too.
    std::uint8_t* picture = m.Mem().Pointer(kPicture.ToLinear());
    for (std::uint32_t i = 0; i < kLongPage; ++i) picture[i] = static_cast<std::uint8_t>(i / 320 * 7 + i % 320);
    std::fill_n(m.Mem().Pointer(kFrame.ToLinear()), kLongPage, 0xEE);
  }
  std::uint8_t Frame(int x, int y) {
    return m.Mem().Read8(kFrame.ToLinear() + static_cast<std::uint32_t>(y * 320 + x));
  }
  static std::uint8_t Picture(std::uint32_t offset) {
    return static_cast<std::uint8_t>(offset / 320 * 7 + offset % 320);
  }

  machine::Machine m;
};

TEST_F(ScrollFrame, RowsCycleThroughOneHundredNinetyNine) {
  struct Case {
    std::uint16_t scrollRow, jitter;
  };
  const Case cases[] = {{0, 0}, {199, 0}, {1, 0}, {5, 3}, {198, 14}, {199, 14}, {100, 7}};
  for (const Case& c : cases) {
    ComposeScrollFrame(m, kPicture, kFrame, c.scrollRow, c.jitter);
    for (int y = 0; y < 199; ++y) {
      for (int x : {0, 1, 160, 319 - c.jitter, 319}) {
        // The row after the scroll, with the jitter's pixels taken from the next row's start.
        const std::uint32_t source = static_cast<std::uint32_t>((y + c.scrollRow) % 199 * 320 + c.jitter + x);
        ASSERT_EQ(Frame(x, y), Picture(source))
            << "scroll " << c.scrollRow << " jitter " << c.jitter << " at (" << x << ", " << y << ")";
      }
    }
  }
}

TEST_F(ScrollFrame, ScrollZeroAndOneNinetyNineShowTheSamePicture) {
  ComposeScrollFrame(m, kPicture, kFrame, 0, 0);
  std::vector<std::uint8_t> atZero(m.Mem().Pointer(kFrame.ToLinear()), m.Mem().Pointer(kFrame.ToLinear()) + 199 * 320);
  ComposeScrollFrame(m, kPicture, kFrame, 199, 0);
  std::vector<std::uint8_t> atEnd(m.Mem().Pointer(kFrame.ToLinear()), m.Mem().Pointer(kFrame.ToLinear()) + 199 * 320);
  EXPECT_EQ(atZero, atEnd);
  // Unshifted: frame row 17 is picture row 17.
  EXPECT_EQ(Frame(0, 17), Picture(17 * 320));
}

TEST_F(ScrollFrame, NothingPastTheFrameIsWritten) {
  ComposeScrollFrame(m, kPicture, kFrame, 0, 14);
  // Scroll 0 copies 200 rows: frame bytes 64,000.. stay as they were.
  for (std::uint32_t i = 64'000; i < kLongPage; ++i) EXPECT_EQ(m.Mem().Read8(kFrame.ToLinear() + i), 0xEE) << i;
}

TEST(SceneSteps, ScrollRowSequenceAndPulse) {
  EXPECT_EQ(NextScrollRow(0), 1);
  EXPECT_EQ(NextScrollRow(198), 199);
  EXPECT_EQ(NextScrollRow(199), 1);  // 199 shows what 0 shows, so 0 is skipped
  EXPECT_EQ(PulseGrey(62), 0);
  EXPECT_EQ(PulseGrey(63), 63);
  EXPECT_EQ(PulseGrey(64), 63);
  EXPECT_EQ(PulseGrey(0), 0);
}

}  // namespace
}  // namespace demo
