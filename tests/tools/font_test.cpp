// The font: 256 glyphs of 15 x 15, loaded by the show's font loader; every letter drawn,
// in several colours, distinct from the others, and never in colour 255 (the flash's).
#include <algorithm>
#include <set>

#include "pictures/font.h"
#include "tests/tools/show_files.h"

namespace tools_test {
namespace {

constexpr std::size_t kGlyph = 225;

Bytes Glyph(const Bytes& font, int code) {
  return Bytes(font.begin() + static_cast<std::ptrdiff_t>(code * kGlyph),
               font.begin() + static_cast<std::ptrdiff_t>((code + 1) * kGlyph));
}

TEST(Font, LettersAreDrawnDistinctMulticolouredAndAvoid255) {
  const Bytes font = ShowFile("data/chars2.dat");
  ASSERT_EQ(font.size(), 57600u);
  EXPECT_EQ(std::count(font.begin(), font.end(), 255), 0);
  EXPECT_TRUE(std::all_of(font.begin() + ' ' * kGlyph, font.begin() + (' ' + 1) * kGlyph, [](std::uint8_t b) {
    return b == 0;
  })) << "a space draws nothing";
  for (int c = 'a'; c <= 'z'; ++c) {
    SCOPED_TRACE(std::string(1, static_cast<char>(c)));
    const Bytes g = Glyph(font, c);
    const std::set<std::uint8_t> colours(g.begin(), g.end());
    EXPECT_GE(colours.size(), 5u) << "transparent, an outline and a gradient";
    const auto set = std::count_if(g.begin(), g.end(), [](std::uint8_t b) { return b != 0; });
    EXPECT_GE(set, 40) << "a bold letter";
    EXPECT_LE(set, 200) << "with room around it";
    for (int d = 'a'; d < c; ++d) EXPECT_NE(g, Glyph(font, d)) << "same as " << static_cast<char>(d);
  }
}

// Blurred in place frame after frame (each pixel the sum of its 3 x 3 neighbourhood over
// 10), a glyph fades through darker entries of the same ramp: its brightest colour sits
// high in the ramp and its outline low, so both have room to fall.
TEST(Font, GlyphColoursSitHighInTheTextRamp) {
  const Bytes font = ShowFile("data/chars2.dat");
  ASSERT_EQ(font.size(), 57600u);
  const Palette text = PaletteOf(ShowFile("data/pal2.pal"));
  const Bytes a = Glyph(font, 'a');
  const int brightest = *std::max_element(a.begin(), a.end());
  EXPECT_GE(Luma(text, brightest), 45);
  std::uint8_t darkest = 255;
  for (std::uint8_t b : a)
    if (b != 0) darkest = std::min(darkest, b);
  EXPECT_LE(Luma(text, darkest), 20) << "the outline is dark";
}

class FontLoad : public ShowMachine {};

TEST_F(FontLoad, TheShowsLoaderDrawsALineWithIt) {
  Bytes page;
  const int code = RunAsShow([&] {
    pictures::Font font{m.Rtl().GetMem(57600, "font")};
    pictures::LoadFont(m, font, "data\\chars2.dat", 0, 57600);
    const machine::FarPointer dest = m.Rtl().GetMem(64000, "page");
    Write(dest, Bytes(64000, 0));
    pictures::DrawText(m, font, "zorbeline", 92, 96, dest, 0, 14);
    page = Read(dest, 64000);
  });
  ASSERT_EQ(code, 0) << Console();
  const auto drawn = std::count_if(page.begin(), page.end(), [](std::uint8_t b) { return b != 0; });
  EXPECT_GE(drawn, 9 * 40);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      if (page[y * 320 + x] != 0) {
        ASSERT_TRUE(x >= 92 && x < 92 + 9 * 15 && y >= 96 && y < 96 + 15) << x << "," << y;
      }
}

}  // namespace
}  // namespace tools_test
