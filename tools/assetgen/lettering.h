// Big lettering for the logo sheets: capitals built from strokes (lines and elliptic arcs)
// on a 10-unit cap height, rendered as round tubes and shaded as chrome, neon or gold,
// with an outline, a glow and a drop shadow.
#pragma once

#include <string_view>

#include "assetgen/raster.h"

namespace assetgen {

enum class LetterFill {
  kChrome,  // sky above the horizon, warm ground below, white glints (logo::kChrome)
  kNeon,    // a glowing tube: white core in a cyan or hot ramp
  kGold,    // a lit metal tube in logo::kGold
};

struct LetterStyle {
  LetterFill fill = LetterFill::kChrome;
  IndexRange ramp = logo::kChrome;  // used by kNeon and kGold
  double outline = 1.5;             // pixels of dark outline around the tube
  double glow = 0.0;                // pixels of glow beyond the outline, in logo::kOutline
  int shadowX = 0, shadowY = 0;     // drop shadow offset in pixels (0, 0: none)
};

struct TextLayout {
  double x = 0, y = 0;   // top-left of the first capital, in pixels
  double scaleX = 3.0;   // pixels per unit, horizontally
  double scaleY = 3.0;   // pixels per unit, vertically (cap height is 10 units)
  double weight = 0.9;   // stroke radius in units
  double slant = 0.0;    // italic shear: x shifts right by slant x (10 - unit y)
  double spacing = 1.2;  // extra units between letters
};

// The width in pixels that `text` takes with `layout` (outline and glow not counted).
double TextWidth(std::string_view text, const TextLayout& layout);
// A layout that fits `text` into the box (x, y, width, height), keeping the letters'
// proportions unless the width forces them narrower.
TextLayout FitText(std::string_view text, double x, double y, double width, double height, double weight, double slant,
                   double spacing = 1.2);
// Draws `text` into `image`: only pixels the lettering covers are written.
void DrawLettering(IndexImage& image, std::string_view text, const TextLayout& layout, const LetterStyle& style);

}  // namespace assetgen
