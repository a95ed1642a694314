// The font: glyph placement, transparency, advance, bands, the page's edges and loading.
#include <algorithm>
#include <string>

#include "pictures/font.h"
#include "tests/pictures/pictures_fixture.h"

namespace pictures_test {
namespace {

using pictures::DrawGlyph;
using pictures::DrawText;

// A font in memory at 2000:0000 and a page at 3000:0000 with one guard row of bytes after it.
class FontTest : public ShowFolderTest {
 protected:
  static constexpr machine::FarPointer kFontBuffer{0, 0x2000};
  static constexpr machine::FarPointer kPage{0, 0x3000};
  static constexpr std::uint32_t kPageLinear = 0x30000;
  static constexpr std::uint8_t kGuard = 0xEE;

  // Glyph k: pixel (r, c) is 0 where (r + c) is odd, otherwise k; glyph 0 is all 0; glyph
  // 'x' is all colour 7 so that its extent is easy to see.
  static std::uint8_t GlyphPixel(int code, int r, int c) {
    if (code == 'x') return 7;
    return (r + c) % 2 ? 0 : static_cast<std::uint8_t>(code);
  }
  void SetUp() override {
    for (int code = 0; code < 256; ++code) {
      for (int r = 0; r < 15; ++r) {
        for (int c = 0; c < 15; ++c) m.Mem().Write8(0x20000 + code * 225 + r * 15 + c, GlyphPixel(code, r, c));
      }
    }
    std::fill_n(Bytes(kPageLinear), 64'000, 0);
    std::fill_n(Bytes(kPageLinear) + 64'000, 320, kGuard);
    std::fill_n(Bytes(kPageLinear) - 320, 320, kGuard);
  }
  std::uint8_t Pixel(int x, int y) { return Bytes(kPageLinear)[y * 320 + x]; }
  int Drawn() { return static_cast<int>(64'000 - std::count(Bytes(kPageLinear), Bytes(kPageLinear) + 64'000, 0)); }
  bool GuardsIntact() {
    return std::count(Bytes(kPageLinear) + 64'000, Bytes(kPageLinear) + 64'320, kGuard) == 320 &&
           std::count(Bytes(kPageLinear) - 320, Bytes(kPageLinear), kGuard) == 320;
  }
  void Text(const std::string& text, int x, int y, int firstRow = 0, int lastRow = 14) {
    DrawText(m, font, text, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), kPage,
             static_cast<std::uint16_t>(firstRow), static_cast<std::uint16_t>(lastRow));
  }
  pictures::Font font{kFontBuffer};
};

TEST_F(FontTest, AGlyphsNonZeroPixelsLandAtItsPosition) {
  DrawGlyph(m, font, 'a', 100, 50, kPage, 0, 14);
  for (int r = 0; r < 15; ++r) {
    for (int c = 0; c < 15; ++c) ASSERT_EQ(Pixel(100 + c, 50 + r), GlyphPixel('a', r, c)) << r << "," << c;
  }
  EXPECT_EQ(Drawn(), 113);  // the 113 even squares of 15 x 15
}

TEST_F(FontTest, TransparentPixelsKeepThePage) {
  std::fill_n(Bytes(kPageLinear), 64'000, 9);
  DrawGlyph(m, font, 'a', 0, 0, kPage, 0, 14);
  EXPECT_EQ(Pixel(1, 0), 9);
  EXPECT_EQ(Pixel(0, 0), 'a');
  std::fill_n(Bytes(kPageLinear), 64'000, 0);
  DrawGlyph(m, font, 0, 10, 10, kPage, 0, 14);  // all 0
  EXPECT_EQ(Drawn(), 0);
}

TEST_F(FontTest, TextAdvances15PixelsAndSpacesDrawNothing) {
  Text("a b", 40, 20);
  EXPECT_EQ(Pixel(40, 20), 'a');
  EXPECT_EQ(Pixel(70, 20), 'b');
  for (int x = 55; x < 70; ++x) {
    for (int y = 20; y < 35; ++y) ASSERT_EQ(Pixel(x, y), 0) << x << "," << y;
  }
  EXPECT_EQ(Drawn(), 2 * 113);

  std::fill_n(Bytes(kPageLinear), 64'000, 0);
  Text("", 40, 20);
  EXPECT_EQ(Drawn(), 0);
}

TEST_F(FontTest, ABandDrawsOnlyItsRowsAtTheirOwnPlace) {
  Text("xx", 10, 30, 7, 7);
  EXPECT_EQ(Drawn(), 30);
  EXPECT_EQ(Pixel(10, 37), 7);
  EXPECT_EQ(Pixel(39, 37), 7);
  EXPECT_EQ(Pixel(10, 30), 0);
  std::fill_n(Bytes(kPageLinear), 64'000, 0);
  Text("x", 10, 30, 5, 9);
  EXPECT_EQ(Drawn(), 75);
  EXPECT_EQ(Pixel(10, 35), 7);
  EXPECT_EQ(Pixel(10, 39), 7);
  EXPECT_EQ(Pixel(10, 40), 0);
  std::fill_n(Bytes(kPageLinear), 64'000, 0);
  Text("x", 10, 30, 9, 5);  // an empty band
  EXPECT_EQ(Drawn(), 0);
}

TEST_F(FontTest, A21CharacterLineAtX2EndsAtColumn316) {
  Text(std::string(21, 'x'), 2, 100);
  EXPECT_EQ(Pixel(1, 100), 0);
  EXPECT_EQ(Pixel(2, 100), 7);
  EXPECT_EQ(Pixel(316, 100), 7);
  EXPECT_EQ(Pixel(317, 100), 0);
  EXPECT_EQ(Drawn(), 21 * 225);
}

TEST_F(FontTest, ColumnsPastTheRightEdgeContinueOnTheNextRow) {
  DrawGlyph(m, font, 'x', 310, 50, kPage, 0, 0);
  EXPECT_EQ(Pixel(319, 50), 7);
  EXPECT_EQ(Pixel(0, 51), 7);
  EXPECT_EQ(Pixel(4, 51), 7);
  EXPECT_EQ(Pixel(5, 51), 0);
}

TEST_F(FontTest, PixelsBeyondThePagesEndsAreNotWritten) {
  DrawGlyph(m, font, 'x', 310, 195, kPage, 0, 14);  // rows 195..209, the last one's tail past the end
  DrawGlyph(m, font, 'x', -5, 0, kPage, 0, 14);     // its first row's first five bytes lie before the page
  DrawGlyph(m, font, 'x', 0, -20, kPage, 0, 14);    // wholly above the page
  EXPECT_TRUE(GuardsIntact());
  EXPECT_EQ(Pixel(319, 199), 7);
  EXPECT_EQ(Pixel(0, 0), 7);
  EXPECT_EQ(Pixel(315, 0), 7) << "its second row wraps back onto the end of row 0";
  EXPECT_EQ(Pixel(9, 0), 7);
}

TEST_F(FontTest, LoadFontReadsTheCountFromThePosition) {
  std::vector<std::uint8_t> file(57'600 + 10);
  for (std::size_t k = 0; k < file.size(); ++k) file[k] = static_cast<std::uint8_t>(k % 200);
  WriteFile("chars2.dat", file);
  std::fill_n(Bytes(0x20000), 57'601, 0xEE);
  ASSERT_EQ(Run([&] { pictures::LoadFont(m, font, "data\\chars2.dat", 0, 57'600); }), 0);
  EXPECT_EQ(Bytes(0x20000)[57'599], 57'599 % 200);
  EXPECT_EQ(Bytes(0x20000)[57'600], 0xEE);

  machine::Machine fresh(machine::MachineOptions::NoCard());
  fresh.DosServices().SetCurrentDirectory(m.DosServices().CurrentDirectory());
  EXPECT_EQ(fresh.RunProgram({}, [&] { pictures::LoadFont(fresh, font, "data\\chars2.dat", 11, 57'600); }), 100);
  EXPECT_NE(fresh.DosServices().ConsoleText().find("Runtime error 100 at LoadFont(data\\chars2.dat)."),
            std::string::npos);
}

}  // namespace
}  // namespace pictures_test
