// Reading the font into FontBuffer and drawing text glyph by glyph.
#include "pictures/font.h"

#include <array>
#include <string>

#include "machine/page_geometry.h"

namespace pictures {

namespace {

using machine::kPageWidth;

}  // namespace

// FontBuffer must already point to at least count bytes, since the read goes straight to its
// linear address.
void LoadFont(machine::Machine& m, const Font& font, std::string_view fileName, std::int32_t position,
              std::uint16_t count) {
  std::string place = "LoadFont(";
  place += fileName;
  place += ')';
  m.Rtl().ReadFileOrDie(fileName, font.FontBuffer.ToLinear(), count, static_cast<std::uint32_t>(position), place);
}

void DrawText(machine::Machine& m, const Font& font, std::string_view text, std::int16_t x, std::int16_t y,
              machine::FarPointer dest, std::uint16_t firstRow, std::uint16_t lastRow) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Going through an unsigned byte keeps codes 128 to 255 from turning into negative glyph
    // numbers where char is signed.
    const auto code = static_cast<std::uint8_t>(text[i]);
    if (code == ' ') continue;
    // The position comes from the index, not a running sum, so skipped spaces still take their
    // cell: with x = 10, character 2 lands at 40.
    const auto glyphX = static_cast<std::int16_t>(x + static_cast<std::int32_t>(i) * kGlyphSide);
    DrawGlyph(m, font, code, glyphX, y, dest, firstRow, lastRow);
  }
}

void DrawGlyph(machine::Machine& m, const Font& font, std::uint8_t code, std::int16_t x, std::int16_t y,
               machine::FarPointer dest, std::uint16_t firstRow, std::uint16_t lastRow) {
  machine::Memory& mem = m.Mem();
  // The glyph is taken as one 225-byte block, then drawn with a test per pixel.
  std::array<std::uint8_t, kGlyphBytes> glyph;
  const std::uint32_t glyphStart = font.FontBuffer.ToLinear() + code * kGlyphBytes;
  for (std::uint32_t k = 0; k < kGlyphBytes; ++k) glyph[k] = mem.Read8(glyphStart + k);
  m.Charge(machine::CostKind::kMemoryByte, kGlyphBytes);

  const std::uint32_t page = dest.ToLinear();
  std::uint32_t tested = 0;
  // The second bound keeps r inside the glyph array when lastRow is 15 or more; firstRow above
  // lastRow draws nothing.
  for (std::int32_t r = firstRow; r <= lastRow && r < kGlyphSide; ++r) {
    // Signed arithmetic lets a glyph start above the page: y = -2, r = 3, x = 5 gives 325, while r
    // = 0 gives -635, which the test below skips.
    const std::int32_t rowStart = (y + r) * kPageWidth + x;
    for (std::int32_t c = 0; c < kGlyphSide; ++c) {
      const std::uint8_t p = glyph[r * kGlyphSide + c];
      // Counted before the transparency test, so the charge depends on the rows drawn, not on the
      // glyph's shape: 15 rows cost 225.
      ++tested;
      if (p == 0) continue;
      const std::int32_t offset = rowStart + c;
      if (offset < 0 || offset >= static_cast<std::int32_t>(machine::kPageBytes)) continue;
      mem.Write8(page + static_cast<std::uint32_t>(offset), p);
    }
  }
  m.Charge(machine::CostKind::kPixelSimple, tested);
}

}  // namespace pictures
