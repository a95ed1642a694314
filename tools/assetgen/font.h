// "chars2.dat": 256 glyphs of 15 x 15 colour indices (0 transparent), glyph k for
// character code k, in pal2.pal's ramp: bold capitals with a vertical gradient and a
// one-pixel dark outline. Lower and upper case share the capitals; codes without a design
// are empty. No glyph uses 255, the colour the flash turns black.
#pragma once

#include "assetgen/bytes.h"
#include "assetgen/raster.h"

namespace assetgen {

constexpr int kGlyphSize = 15;
constexpr int kGlyphCount = 256;

Bytes MakeFont();  // 57,600 bytes
// The font laid out as a 16 x 16 grid of glyphs, for looking at it.
IndexImage FontSheet(const Bytes& font);

}  // namespace assetgen
