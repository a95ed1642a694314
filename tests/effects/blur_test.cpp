// The blur: the filtered neighbours in place, the source only, the page's end, the divisors.
#include "effects/blur.h"
#include "tests/effects/effects_fixture.h"

namespace effects_test {
namespace {

class BlurTest : public EffectsTest {
 protected:
  static constexpr machine::FarPointer kPageA = kSlotA;
  static constexpr machine::FarPointer kPageB = kSlotB;
};

TEST_F(BlurTest, InPlaceUsesTheFilteredRowAboveAndLeftNeighbour) {
  Fill(kPageA, kPage, 100);
  effects::BoxBlur(m, 0, 1, 320, 198, kPageA, kPageA, 10);
  // Column 0: its upper-left sample is the byte before the page, read as 0 (800 / 10).
  EXPECT_EQ(Pixel(kPageA, 0, 1), 80);
  // Eight unfiltered 100s and the filtered left neighbour: 880 / 10, then 888 / 10 again.
  for (int x = 1; x <= 318; ++x) ASSERT_EQ(Pixel(kPageA, x, 1), 88) << x;
  // Column 319: its right-hand samples are the next row's start; (0, 1) is filtered (80):
  // 100 + 100 + 80 + 88 + 100 + 100 + 100 + 100 + 100 = 868.
  EXPECT_EQ(Pixel(kPageA, 319, 1), 86);
  // Row 2, column 0: its left-hand samples are the ends of rows 0 and 1: (319, 0) = 100,
  // (0, 1) = 80, (1, 1) = 88, (319, 1) = 86 and five unfiltered 100s make 854.
  EXPECT_EQ(Pixel(kPageA, 0, 2), 85);
  EXPECT_EQ(Pixel(kPageA, 0, 0), 100) << "row 0 is outside the rectangle";
  EXPECT_EQ(Pixel(kPageA, 0, 199), 100) << "row 199 is outside the rectangle";
}

TEST_F(BlurTest, OutOfPlaceReadsOnlyTheSource) {
  Fill(kPageA, kPage, 100);
  Fill(kPageB, kPage, 7);
  effects::BoxBlur(m, 0, 1, 320, 198, kPageA, kPageB, 10);
  for (int x : {0, 1, 160, 318, 319}) {
    for (int y : {2, 100, 197}) ASSERT_EQ(Pixel(kPageB, x, y), 90) << x << "," << y;
  }
  // Only the first pixel's upper-left and the last one's lower-right sample leave the page;
  // they read as 0.
  EXPECT_EQ(Pixel(kPageB, 0, 1), 80);
  EXPECT_EQ(Pixel(kPageB, 319, 198), 80);
  EXPECT_EQ(Pixel(kPageB, 5, 0), 7);
  EXPECT_EQ(Pixel(kPageA, 5, 5), 100);
}

TEST_F(BlurTest, SamplesPastThePagesEndReadAsZero) {
  Fill(kPageA, kPage, 100);
  effects::BoxBlur(m, 0, 198, 320, 2, kPageA, kPageB, 10);
  // Row 199: the row below is off the page.
  EXPECT_EQ(Pixel(kPageB, 100, 199), 60);
  EXPECT_EQ(Pixel(kPageB, 319, 199), 50);  // the next row's start is off the page too
  EXPECT_EQ(Pixel(kPageB, 100, 198), 90);
}

TEST_F(BlurTest, DivisorNineKeepsAFullWhitePage) {
  Fill(kPageA, kPage, 255);
  effects::BoxBlur(m, 1, 1, 318, 198, kPageA, kPageB, 9);
  EXPECT_EQ(Pixel(kPageB, 1, 1), 255);
  EXPECT_EQ(Pixel(kPageB, 318, 198), 255);
}

TEST_F(BlurTest, RectangleLimitsTheFilteredPixels) {
  Fill(kPageA, kPage, 100);
  Fill(kPageB, kPage, 1);
  effects::BoxBlur(m, 10, 20, 5, 3, kPageA, kPageB, 10);
  EXPECT_EQ(std::count(Bytes(kPageB), Bytes(kPageB) + kPage, 90), 15);
  EXPECT_EQ(Pixel(kPageB, 10, 20), 90);
  EXPECT_EQ(Pixel(kPageB, 14, 22), 90);
  EXPECT_EQ(Pixel(kPageB, 15, 22), 1);
}

TEST_F(BlurTest, DivisorZeroIsTheDivisionByZeroRunTimeError) {
  const int code = m.RunProgram({}, [&] { effects::BoxBlur(m, 0, 1, 320, 198, kPageA, kPageA, 0); });
  EXPECT_EQ(code, 200);
  EXPECT_NE(m.DosServices().ConsoleText().find("Runtime error 200 at BoxBlur"), std::string::npos);
}

}  // namespace
}  // namespace effects_test
