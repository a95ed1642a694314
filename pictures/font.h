// The 15 x 15 bitmap font: 256 glyphs of 225 colour-index bytes each (colour 0 transparent),
// read whole into FontBuffer, drawn glyph by glyph at a fixed advance of 15 pixels.
#pragma once

#include <cstdint>
#include <string_view>

#include "machine/machine.h"

namespace pictures {

constexpr int kGlyphSide = 15;
constexpr std::uint32_t kGlyphBytes = kGlyphSide * kGlyphSide;  // 225
constexpr std::uint32_t kFontBytes = 256 * kGlyphBytes;         // 57,600

// The font module's state: FontBuffer is created by the timeline (57,600 bytes from the
// heap) before LoadFont fills it.
struct Font {
  machine::FarPointer FontBuffer;
};

// Reads `count` bytes of `fileName` from `position` into FontBuffer; a missing file, a
// failed seek or a short read ends the program with its run-time error.
void LoadFont(machine::Machine& m, const Font& font, std::string_view fileName, std::int32_t position,
              std::uint16_t count);

// Draws `text` glyph by glyph, the i-th character (from 0) at (x + 15 i, y); a space draws
// nothing but still advances. Only glyph rows firstRow..lastRow are drawn, at their own rows.
void DrawText(machine::Machine& m, const Font& font, std::string_view text, std::int16_t x, std::int16_t y,
              machine::FarPointer dest, std::uint16_t firstRow, std::uint16_t lastRow);

// Draws glyph `code` with its top-left pixel at (x, y): every non-zero glyph byte of rows
// firstRow..lastRow goes to page byte (y + r) x 320 + x + c. There is no column clipping (a
// glyph that passes column 319 goes on at the start of the next row), but a pixel whose
// byte would lie before the page's first byte or after its last is not written.
void DrawGlyph(machine::Machine& m, const Font& font, std::uint8_t code, std::int16_t x, std::int16_t y,
               machine::FarPointer dest, std::uint16_t firstRow, std::uint16_t lastRow);

}  // namespace pictures
