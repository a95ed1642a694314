// The strip sprites: their tables, source rows, clipping and pasting underneath.
#include <cstdint>

#include "effects/strips.h"
#include "tests/effects/effects_fixture.h"

namespace effects_test {
namespace {

using effects::DrawLogoStrip;
using effects::DrawPairStripA;
using effects::DrawPairStripB;

class StripsTest : public EffectsTest {
 protected:
  static constexpr machine::FarPointer kSheet = kSlotA;
  static constexpr machine::FarPointer kDest = kSlotB;
  static constexpr machine::FarPointer kSnapshot = kSlotC;

  // A sheet whose every pixel is non-zero and tells its own row and column apart.
  static std::uint8_t SheetPixel(int x, int y) { return static_cast<std::uint8_t>((y * 7 + x * 3) % 251 + 1); }

  void SetUp() override {
    FillBy(kSheet, kPage, [](std::uint32_t k) { return SheetPixel(k % 320, k / 320); });
    Fill(kDest, kPage, 0);
  }
  void Snapshot() { std::copy_n(Bytes(kDest), kPage, Bytes(kSnapshot)); }
  bool Unchanged() { return Equal(kDest, kSnapshot, kPage); }
};

TEST_F(StripsTest, NumbersOutsideEachTableDrawNothing) {
  struct Case {
    void (*draw)(machine::Machine&, machine::FarPointer, std::uint8_t, std::int16_t, std::int16_t, machine::FarPointer);
    std::uint8_t strip;
  };
  const Case cases[] = {{DrawLogoStrip, 0},  {DrawLogoStrip, 6},  {DrawLogoStrip, 255},
                        {DrawPairStripA, 0}, {DrawPairStripA, 3}, {DrawPairStripB, 3}};
  Snapshot();
  for (const Case& c : cases) {
    c.draw(m, kSheet, c.strip, 0, 10, kDest);
    EXPECT_TRUE(Unchanged()) << "strip " << int{c.strip};
  }
}

TEST_F(StripsTest, EachStripCopiesItsOwnSourceRows) {
  struct Case {
    void (*draw)(machine::Machine&, machine::FarPointer, std::uint8_t, std::int16_t, std::int16_t, machine::FarPointer);
    std::uint8_t strip;
    int firstRow;
    int rows;
  };
  const Case cases[] = {
      {DrawLogoStrip, 1, 0, 41},   {DrawLogoStrip, 2, 41, 36},  {DrawLogoStrip, 3, 77, 43},
      {DrawLogoStrip, 4, 120, 39}, {DrawLogoStrip, 5, 159, 39}, {DrawPairStripA, 1, 0, 46},
      {DrawPairStripA, 2, 50, 46}, {DrawPairStripB, 1, 0, 46},  {DrawPairStripB, 2, 50, 46},
  };
  for (const Case& c : cases) {
    Fill(kDest, kPage, 0);
    c.draw(m, kSheet, c.strip, 0, 100, kDest);
    for (int dy = 0; dy < 200; ++dy) {
      const int w = dy - 100;
      const bool inStrip = w >= 0 && w < c.rows;
      for (int x : {0, 1, 160, 319}) {
        const std::uint8_t expected = inStrip ? SheetPixel(x, c.firstRow + w) : 0;
        ASSERT_EQ(Pixel(kDest, x, dy), expected) << "strip " << int{c.strip} << " at " << x << "," << dy;
      }
    }
  }
}

TEST_F(StripsTest, ClipsAtRowTwoAndThePageEdges) {
  // y = 0: strip rows 0 and 1 would land on destination rows 0 and 1, which the family
  // never writes.
  DrawLogoStrip(m, kSheet, 1, 0, 0, kDest);
  EXPECT_EQ(Pixel(kDest, 5, 0), 0);
  EXPECT_EQ(Pixel(kDest, 5, 1), 0);
  EXPECT_EQ(Pixel(kDest, 5, 2), SheetPixel(5, 2));
  EXPECT_EQ(Pixel(kDest, 5, 40), SheetPixel(5, 40));
  EXPECT_EQ(Pixel(kDest, 5, 41), 0);

  // y = 190 with the 41-row strip: only its first 10 rows, nothing wraps past row 199.
  Fill(kDest, kPage, 0);
  DrawLogoStrip(m, kSheet, 1, 0, 190, kDest);
  for (int y = 0; y < 190; ++y) ASSERT_EQ(Pixel(kDest, 7, y), 0) << y;
  for (int y = 190; y < 200; ++y) ASSERT_EQ(Pixel(kDest, 7, y), SheetPixel(7, y - 190)) << y;

  // x = -10: strip columns 0..9 are cut, column 10 lands at column 0.
  Fill(kDest, kPage, 0);
  DrawLogoStrip(m, kSheet, 2, -10, 50, kDest);
  EXPECT_EQ(Pixel(kDest, 0, 50), SheetPixel(10, 41));
  EXPECT_EQ(Pixel(kDest, 309, 50), SheetPixel(319, 41));
  EXPECT_EQ(Pixel(kDest, 310, 50), 0);
  EXPECT_EQ(Pixel(kDest, 319, 49), 0);  // the cut columns do not reach the row above

  // x = 300: strip columns 0..19 only; nothing spills into the next row's start.
  Fill(kDest, kPage, 0);
  DrawLogoStrip(m, kSheet, 2, 300, 50, kDest);
  EXPECT_EQ(Pixel(kDest, 299, 50), 0);
  EXPECT_EQ(Pixel(kDest, 300, 50), SheetPixel(0, 41));
  EXPECT_EQ(Pixel(kDest, 319, 50), SheetPixel(19, 41));
  EXPECT_EQ(Pixel(kDest, 0, 51), 0);
}

TEST_F(StripsTest, PositionsFarOffThePageDrawNothing) {
  Snapshot();
  for (auto [x, y] : {std::pair<int, int>{320, 50}, {-320, 50}, {0, 200}, {0, -41}, {32767, 32767}, {-32768, -32768}}) {
    DrawLogoStrip(m, kSheet, 1, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), kDest);
    EXPECT_TRUE(Unchanged()) << x << "," << y;
  }
  // The strip's last row and column would land on pixel (0, 0): row 0 is off limits.
  DrawLogoStrip(m, kSheet, 1, -319, -40, kDest);
  EXPECT_TRUE(Unchanged());
  DrawLogoStrip(m, kSheet, 1, -319, -38, kDest);  // now its last row lands on row 2
  EXPECT_EQ(Pixel(kDest, 0, 2), SheetPixel(319, 40));
  EXPECT_EQ(Pixel(kDest, 1, 2), 0);
}

TEST_F(StripsTest, PastesUnderneathWhatThePageHolds) {
  // Two sheets: the first strip has holes (0) in its even columns, the second is solid 200.
  FillBy(kSheet, kPage, [](std::uint32_t k) { return static_cast<std::uint8_t>(k % 2 ? 100 : 0); });
  Fill(kSnapshot, kPage, 200);
  DrawLogoStrip(m, kSheet, 1, 0, 10, kDest);
  DrawLogoStrip(m, kSnapshot, 1, 0, 10, kDest);
  EXPECT_EQ(Pixel(kDest, 1, 20), 100);  // the first strip's pixel stays on top
  EXPECT_EQ(Pixel(kDest, 0, 20), 200);  // where it was 0 the second one shows
  EXPECT_EQ(Pixel(kDest, 0, 9), 0);

  // A destination that is all non-zero is never changed.
  Fill(kDest, kPage, 9);
  Snapshot();
  DrawLogoStrip(m, kSheet, 3, 0, 10, kDest);
  DrawPairStripA(m, kSheet, 1, 5, 5, kDest);
  EXPECT_TRUE(Unchanged());
}

}  // namespace
}  // namespace effects_test
