// The warp: its tables, offsets, the texture's last byte and the row stride.
#include "effects/warp.h"
#include "tests/effects/effects_fixture.h"

namespace effects_test {
namespace {

class WarpTest : public EffectsTest {
 protected:
  static constexpr machine::FarPointer kColumns = kSlotA;
  static constexpr machine::FarPointer kRows = kSlotB;
  static constexpr machine::FarPointer kTexture = kSlotC;
  static constexpr machine::FarPointer kDest = kSlotD;

  // A texture whose texel tells its row and column apart: (v x 3 + u) mod 251, plus 1.
  static std::uint8_t Texel(int u, int v) { return static_cast<std::uint8_t>((v * 3 + u) % 251 + 1); }

  void SetUp() override {
    FillBy(kTexture, 65'536, [](std::uint32_t t) { return Texel(t % 256, t / 256); });
  }
  void Warp(std::uint8_t du, std::uint8_t dv) {
    effects::WarpByTables(m, kColumns, kRows, kTexture, kDest, 256, du, dv);
  }
};

TEST_F(WarpTest, ColumnTableOfPixelIndexWrapsRowsAt256) {
  FillBy(kColumns, kPage, [](std::uint32_t k) { return static_cast<std::uint8_t>(k % 256); });
  Fill(kRows, kPage, 0);
  Warp(0, 0);
  EXPECT_EQ(Pixel(kDest, 0, 0), Texel(0, 0));
  EXPECT_EQ(Pixel(kDest, 255, 0), Texel(255, 0));
  EXPECT_EQ(Pixel(kDest, 256, 0), Texel(0, 0));  // then texture columns 0..63 again
  EXPECT_EQ(Pixel(kDest, 319, 0), Texel(63, 0));
  EXPECT_EQ(Pixel(kDest, 0, 1), Texel(64, 0));  // screen row 1 starts at texture column 64
}

TEST_F(WarpTest, OffsetsAddModulo256) {
  struct Case {
    std::uint8_t column, row, du, dv;
    int u, v;  // the texel shown
  };
  const Case cases[] = {
      {250, 0, 10, 0, 4, 0},   // column 250 + 10 wraps to column 4
      {0, 3, 0, 246, 0, 249},  // row 3 with dv counted down by 10 from 0
      {255, 255, 0, 0, 255, 255},
      {128, 128, 128, 128, 0, 0},
  };
  for (const Case& c : cases) {
    Fill(kColumns, kPage, c.column);
    Fill(kRows, kPage, c.row);
    Warp(c.du, c.dv);
    EXPECT_EQ(Pixel(kDest, 17, 33), Texel(c.u, c.v)) << int{c.column} << "+" << int{c.du};
  }
}

TEST_F(WarpTest, TheTexelTheLoaderLeavesShowsThePagesLastByte) {
  Bytes(kTexture)[65'535] = 0;  // a zeroed page that the picture loader does not fill to its end
  Fill(kColumns, kPage, 255);
  Fill(kRows, kPage, 255);
  Warp(0, 0);
  EXPECT_EQ(Pixel(kDest, 100, 100), 0);
}

TEST_F(WarpTest, StrideIsTheTextureRowLengthModulo65536) {
  Fill(kColumns, kPage, 5);
  Fill(kRows, kPage, 2);
  effects::WarpByTables(m, kColumns, kRows, kTexture, kDest, 100, 0, 0);
  EXPECT_EQ(Pixel(kDest, 0, 0), Bytes(kTexture)[2 * 100 + 5]);
  Fill(kRows, kPage, 200);
  effects::WarpByTables(m, kColumns, kRows, kTexture, kDest, 1000, 0, 0);
  EXPECT_EQ(Pixel(kDest, 0, 0), Bytes(kTexture)[(200 * 1000 + 5) % 65'536]);
}

}  // namespace
}  // namespace effects_test
