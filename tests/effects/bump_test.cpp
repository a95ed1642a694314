// The light spot: the flat field's quadrants, slopes, heights above the page, the clip.
#include <cstdlib>

#include "effects/bump.h"
#include "tests/effects/effects_fixture.h"

namespace effects_test {
namespace {

class BumpTest : public EffectsTest {
 protected:
  static constexpr machine::FarPointer kHeights = kSlotA;
  static constexpr machine::FarPointer kLight = kSlotB;
  static constexpr machine::FarPointer kDest = kSlotC;

  // A light map whose entries near the centre all differ.
  static std::uint8_t LightAt(int row, int column) { return static_cast<std::uint8_t>((row * 256 + column) % 251); }

  void SetUp() override {
    FillBy(kLight, 65'535, [](std::uint32_t k) { return LightAt(k / 256, k % 256); });
    Fill(kDest, kPage, 0);
  }
  void Bump(int x, int y) {
    effects::BumpLight(m, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), kHeights, kLight, kDest, 256);
  }
  int LitPixels() { return static_cast<int>(kPage - std::count(Bytes(kDest), Bytes(kDest) + kPage, 0)); }
};

TEST_F(BumpTest, FlatFieldMirrorsTheMapsCentreQuarterIntoFourQuadrants) {
  Fill(kHeights, kPage, 77);
  Bump(20, -50);
  // Rows 1..198: every neighbour is on the page and equal, so both slopes are 0.
  for (int py = 1; py < 199; ++py) {
    for (int px = 20; px < 276; ++px) {
      const int lx = px - 20 - 128;
      const int ly = py + 50 - 128;
      ASSERT_EQ(Pixel(kDest, px, py), LightAt(128 - std::abs(ly), 128 - std::abs(lx))) << px << "," << py;
    }
  }
  EXPECT_EQ(Pixel(kDest, 19, 100), 0);
  EXPECT_EQ(Pixel(kDest, 276, 100), 0);
}

TEST_F(BumpTest, SlopesShiftTheLookUp) {
  // One raised pixel at (100, 100) under a spot centred on it.
  Fill(kHeights, kPage, 0);
  Pixel(kHeights, 100, 100) = 10;
  Bump(100 - 128, 100 - 128);
  struct Case {
    int x, y;
    int row, column;  // of the light map
  };
  const Case cases[] = {
      {100, 100, 128, 128},  // flat at the top: faces the light
      {99, 100, 128, 117},   // gx = 10 - 0, lx = -1: |lx - gx| = 11
      {101, 100, 128, 117},  // gx = 0 - 10, lx = 1
      {100, 99, 117, 128},   // gy = 10, ly = -1
      {100, 101, 117, 128},  // gy = -10, ly = 1
      {90, 100, 128, 118},   // flat, 10 left of centre
  };
  for (const Case& c : cases) EXPECT_EQ(Pixel(kDest, c.x, c.y), LightAt(c.row, c.column)) << c.x << "," << c.y;
}

TEST_F(BumpTest, HeightsAboveThePageReadAsZero) {
  Fill(kHeights, kPage, 77);
  Bump(0, -100);
  // Page row 0 is square row 100 (ly = -28); its upper neighbour is off the page, so
  // gy = 77 - 0 and |ly - gy| = 105. Column 5 is square column 5 (lx = -123).
  EXPECT_EQ(Pixel(kDest, 5, 0), LightAt(128 - 105, 128 - 123));
}

TEST_F(BumpTest, ClipsToThePageAndAddsModulo256) {
  Fill(kHeights, kPage, 0);
  Fill(kLight, 65'535, 10);
  Bump(-200, -150);
  EXPECT_EQ(LitPixels(), 56 * 106);
  EXPECT_EQ(Pixel(kDest, 55, 105), 10);
  EXPECT_EQ(Pixel(kDest, 56, 105), 0);
  EXPECT_EQ(Pixel(kDest, 55, 106), 0);

  Fill(kDest, kPage, 250);
  Bump(0, 0);
  EXPECT_EQ(Pixel(kDest, 0, 0), 4);
  EXPECT_EQ(Pixel(kDest, 255, 199), 4);
  EXPECT_EQ(Pixel(kDest, 256, 0), 250);

  Fill(kDest, kPage, 0);
  Bump(400, 0);
  Bump(0, 200);
  Bump(-256, 0);
  EXPECT_EQ(LitPixels(), 0);
}

}  // namespace
}  // namespace effects_test
