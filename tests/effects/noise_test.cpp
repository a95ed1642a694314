// The noise page's brighten and halve, and the checkerboard merge.
#include "effects/noise.h"
#include "tests/effects/effects_fixture.h"
#include "video/video.h"

namespace effects_test {
namespace {

class NoiseTest : public EffectsTest {
 protected:
  static constexpr machine::FarPointer kNoise = kSlotA;
};

TEST_F(NoiseTest, BrightenAddsModulo256AndHalveShiftsRight) {
  struct Case {
    std::uint8_t before;
    std::uint8_t brightened20;  // BrightenNoise(20)
    std::uint8_t halved;        // HalveNoise
  };
  const Case cases[] = {{250, 14, 125}, {0, 20, 0}, {1, 21, 0}, {235, 255, 117}, {236, 0, 118}, {255, 19, 127}};
  for (const Case& c : cases) {
    Fill(kNoise, kPage, c.before);
    effects::BrightenNoise(m, kNoise, 20);
    EXPECT_EQ(Bytes(kNoise)[0], c.brightened20) << int{c.before};
    EXPECT_EQ(Bytes(kNoise)[kPage - 1], c.brightened20) << int{c.before};
    Fill(kNoise, kPage, c.before);
    effects::HalveNoise(m, kNoise);
    EXPECT_EQ(Bytes(kNoise)[0], c.halved) << int{c.before};
    EXPECT_EQ(Bytes(kNoise)[kPage - 1], c.halved) << int{c.before};
  }
}

TEST_F(NoiseTest, BrightenByZeroKeepsThePageAndEightHalvingsClearIt) {
  FillBy(kNoise, kPage, [](std::uint32_t k) { return static_cast<std::uint8_t>(k * 37 + k / 320); });
  FillBy(kSlotB, kPage, [](std::uint32_t k) { return static_cast<std::uint8_t>(k * 37 + k / 320); });
  Bytes(kNoise)[kPage] = 0xAB;
  effects::BrightenNoise(m, kNoise, 0);
  EXPECT_TRUE(Equal(kNoise, kSlotB, kPage));
  Bytes(kNoise)[123] = 255;
  for (int i = 0; i < 7; ++i) effects::HalveNoise(m, kNoise);
  EXPECT_EQ(Bytes(kNoise)[123], 1);
  effects::HalveNoise(m, kNoise);
  EXPECT_EQ(std::count(Bytes(kNoise), Bytes(kNoise) + kPage, 0), static_cast<long>(kPage));
  EXPECT_EQ(Bytes(kNoise)[kPage], 0xAB) << "the byte after the page is not touched";
}

TEST_F(NoiseTest, CheckerMergeTakesTheFirstPageOnEvenSquares) {
  Fill(kSlotB, kPage, 1);
  Fill(kSlotC, kPage, 2);
  effects::CheckerMerge(m, kSlotA, kSlotB, kSlotC);
  struct Case {
    int x, y;
    std::uint8_t expected;
  };
  const Case cases[] = {{0, 0, 1}, {1, 0, 2}, {0, 1, 2}, {1, 1, 1}, {319, 0, 2}, {0, 199, 2}, {319, 199, 1}};
  for (const Case& c : cases) EXPECT_EQ(Pixel(kSlotA, c.x, c.y), c.expected) << c.x << "," << c.y;
  EXPECT_EQ(std::count(Bytes(kSlotA), Bytes(kSlotA) + kPage, 1), 32'000);
  EXPECT_EQ(Bytes(kSlotB)[1], 1) << "sources are not changed";
  EXPECT_EQ(Bytes(kSlotC)[0], 2) << "sources are not changed";
}

TEST_F(NoiseTest, CheckerMergeOfOnePageWithItselfIsACopy) {
  FillBy(kSlotB, kPage, [](std::uint32_t k) { return static_cast<std::uint8_t>(k * 13 + 5); });
  effects::CheckerMerge(m, video::kScreenPage, kSlotB, kSlotB);
  EXPECT_TRUE(Equal(video::kScreenPage, kSlotB, kPage));
}

}  // namespace
}  // namespace effects_test
