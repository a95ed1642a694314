// The flash: one displayed frame with entry 0 white and 255 black, flashes in a row, its time.
#include <vector>

#include "effects/flash.h"
#include "tests/effects/effects_fixture.h"
#include "video/palette.h"
#include "video/video.h"

namespace effects_test {
namespace {

// What each displayed frame showed for DAC entries 0 and 255.
struct Shown {
  std::uint8_t entry0[3];
  std::uint8_t entry255[3];
  bool Entry0Is(int value) const { return entry0[0] == value && entry0[1] == value && entry0[2] == value; }
  bool Entry255Is(int value) const { return entry255[0] == value && entry255[1] == value && entry255[2] == value; }
};

class FlashTest : public EffectsTest {
 protected:
  void SetUp() override {
    m.Video().SetMode(0x13);
    video::WaitRetrace(m);  // every test starts at a retrace's start
    m.Video().SetFrameSink([this](const machine::VgaFrame& frame) {
      const auto& dac = *frame.dac;
      frames.push_back({{dac[0], dac[1], dac[2]}, {dac[765], dac[766], dac[767]}});
    });
    const std::uint8_t grey[3] = {30, 30, 30};
    video::WriteDac(m, 0, grey);
  }
  // Lets `count` more frames be displayed.
  void RunFrames(int count) {
    for (int i = 0; i < count; ++i) video::WaitRetrace(m);
  }
  std::vector<Shown> frames;
};

TEST_F(FlashTest, OneDisplayedFrameWithEntry0WhiteAndEntry255Black) {
  effects::FlashPalette(m);
  RunFrames(3);
  ASSERT_EQ(frames.size(), 5u);
  EXPECT_TRUE(frames[0].Entry0Is(30)) << "the first retrace still shows the palette as it was";
  EXPECT_TRUE(frames[1].Entry0Is(63));
  EXPECT_TRUE(frames[1].Entry255Is(0));
  for (std::size_t i = 2; i < frames.size(); ++i) {
    EXPECT_TRUE(frames[i].Entry0Is(0)) << i;
    EXPECT_TRUE(frames[i].Entry255Is(63)) << i;
  }
}

TEST_F(FlashTest, TwoFlashesInARowAreSeparatedByOneNormalFrame) {
  effects::FlashPalette(m);
  effects::FlashPalette(m);
  RunFrames(1);
  ASSERT_EQ(frames.size(), 5u);
  const bool white[] = {false, true, false, true, false};
  for (std::size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i].Entry0Is(63), white[i]) << i;
}

TEST_F(FlashTest, TakesBetweenOneAndTwoFramePeriods) {
  const machine::Nanoseconds start = m.Now();
  effects::FlashPalette(m);
  const machine::Nanoseconds took = m.Now() - start;
  EXPECT_GT(took, machine::Vga::kRefreshPeriod);  // from a retrace's start: two whole periods
  EXPECT_LE(took, 2 * machine::Vga::kRefreshPeriod + 50 * machine::kMicrosecond);
}

}  // namespace
}  // namespace effects_test
