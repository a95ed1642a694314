// Scene 1's lettering: the logo sheet, the two pair sheets, the title and the beat flash,
// all on black (colour 0 lets the strips beneath show through) in "paletta.pal".
#include <algorithm>
#include <cmath>
#include <string_view>

#include "assetgen/lettering.h"
#include "assetgen/pictures.h"

namespace assetgen {
namespace {

constexpr int kW = 320, kH = 200;
// Strips are pasted 20 to 84 pixels right of the sheet's column 0, so their artwork keeps
// to the left 240 columns.
constexpr double kStripArtWidth = 236;

LetterStyle Chrome() { return {LetterFill::kChrome, logo::kChrome, 1.6, 0.0, 2, 2}; }
LetterStyle Neon(IndexRange ramp) { return {LetterFill::kNeon, ramp, 1.2, 3.5, 0, 0}; }
LetterStyle Gold() { return {LetterFill::kGold, logo::kGold, 1.6, 0.0, 2, 2}; }

// A word set inside the rows [top, top + rows) of a strip, leaving room for its outline,
// glow and shadow so that nothing spills into the neighbouring strip.
void StripWord(IndexImage& img, std::string_view text, int top, int rows, const LetterStyle& style, double weight,
               double slant, double x = 4) {
  const double margin = style.outline + style.glow + std::max(style.shadowX, style.shadowY) + 1;
  const double width = kStripArtWidth - x - margin;
  const TextLayout layout = FitText(text, x + margin, top + margin, width, rows - 2 * margin, weight, slant);
  DrawLettering(img, text, layout, style);
}

// Short light streaks and four-pointed sparkles, in the hot ramp.
void Sparkle(IndexImage& img, int cx, int cy, int arm) {
  for (int d = -arm; d <= arm; ++d) {
    const double t = 1 - std::abs(d) / double(arm + 1);
    const int c = logo::kHot.Index(0.3 + 0.7 * t);
    img.Put(cx + d, cy, c);
    img.Put(cx, cy + d / 2, c);
  }
  img.Put(cx, cy, logo::kWhite);
}

}  // namespace

IndexImage MakeLogoSheet() {
  IndexImage img(kW, kH, 0);
  StripWord(img, "night shift", 0, 41, Chrome(), 1.0, 0.18);
  StripWord(img, "presents", 41, 36, Neon(logo::kHot), 0.8, 0.0, 30);
  StripWord(img, "a new show", 77, 43, Gold(), 1.0, 0.15);
  StripWord(img, "made of light", 120, 39, Chrome(), 0.9, 0.12);
  StripWord(img, "and sound", 159, 39, Neon(logo::kCyan), 0.9, 0.0, 20);
  return img;
}

IndexImage MakePairSheet() {
  IndexImage img(kW, kH, 0);
  // Rows 0-53 of this sheet are cleared before every read, so the first strip is never
  // seen and the second shows from row 54: its word sits in rows 55-95.
  StripWord(img, "louder", 0, 46, Chrome(), 1.0, 0.15);
  StripWord(img, "turn it up", 55, 41, Neon(logo::kCyan), 0.9, 0.12);
  return img;
}

IndexImage MakeBeatSheet() {
  IndexImage img(kW, kH, 0);
  // Pair strips (rows 0-45 and 50-95), then a band that only the whole picture shows, then
  // logo strips 4 and 5 (rows 120-158, 159-197).
  StripWord(img, "feel", 0, 46, Neon(logo::kHot), 1.1, 0.15, 10);
  StripWord(img, "the beat", 50, 46, Gold(), 1.0, 0.15);
  // An equaliser across the whole width: bars of cyan with a white cap.
  for (int b = 0; b < 32; ++b) {
    const double h = 0.25 + 0.75 * std::abs(std::sin(b * 0.9) * std::cos(b * 0.31));
    const int top = 118 - static_cast<int>(h * 20);
    for (int y = top; y < 118; ++y)
      for (int x = b * 10 + 1; x < b * 10 + 9; ++x)
        img.Put(x, y, (y == top) ? logo::kWhite : logo::kCyan.Index(0.35 + 0.6 * (118 - y) / 20.0));
  }
  StripWord(img, "in sync", 120, 39, Chrome(), 1.0, 0.15);
  StripWord(img, "all night", 159, 39, Neon(logo::kCyan), 0.9, 0.12, 12);
  return img;
}

IndexImage MakeTitle() {
  IndexImage img(kW, kH, 0);
  // Rows 0-53 are cleared by the scene: everything lives in rows 54-199.
  const std::string_view title = "zorbeline";
  TextLayout layout = FitText(title, 10, 80, 300, 60, 0.95, 0.12, 2.6);
  // A mirror image on the floor below the title: the same letters, squashed and dark.
  TextLayout mirror = layout;
  mirror.scaleY = -layout.scaleY * 0.35;
  mirror.y = 142 + 10 * layout.scaleY * 0.35 + 6;
  mirror.slant = -layout.slant;
  IndexImage reflection(kW, kH, 0);
  DrawLettering(reflection, title, mirror, {LetterFill::kNeon, {144, 152}, 0.0, 0.0, 0, 0});
  for (int y = 150; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (reflection.At(x, y) != 0 && ((x + y) & 1) == 0) img.At(x, y) = reflection.At(x, y);
  // A horizon line of light that the letters stand on.
  for (int x = 0; x < kW; ++x) {
    const double t = 1 - std::abs(x - 160) / 160.0;
    img.At(x, 148) = static_cast<std::uint8_t>(logo::kCyan.Index(0.3 + 0.7 * t));
    if (t > 0.5) img.At(x, 147) = static_cast<std::uint8_t>(logo::kCyan.Index(0.2 + 0.5 * t));
  }
  DrawLettering(img, title, layout, {LetterFill::kChrome, logo::kChrome, 2.0, 3.0, 3, 3});
  const TextLayout sub = FitText("a night shift production", 48, 176, 224, 16, 0.7, 0.0, 1.6);
  DrawLettering(img, "a night shift production", sub, Neon(logo::kHot));
  Sparkle(img, 40, 76, 9);
  Sparkle(img, 287, 128, 7);
  Sparkle(img, 205, 66, 5);
  return img;
}

IndexImage MakeTooCool() {
  IndexImage img(kW, kH, 0);
  // A sunburst: alternating gold and magenta rays from a white-hot centre.
  const double cx = 160, cy = 104;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const double dx = x + 0.5 - cx, dy = (y + 0.5 - cy) * 1.2;
      const double r = std::sqrt(dx * dx + dy * dy);
      const double a = std::atan2(dy, dx);
      const bool ray = std::sin(a * 12) > 0;
      const double fall = std::exp(-r / 170);
      const double core = std::exp(-r / 35);
      int c = ray ? Dither(logo::kGold, 0.2 + 0.75 * fall, x, y) : Dither(logo::kHot, 0.2 + 0.6 * fall, x, y);
      if (core > 0.45) c = Dither(logo::kHot, 0.55 + 0.45 * core, x, y);
      img.At(x, y) = static_cast<std::uint8_t>(c);
    }
  }
  const LetterStyle big{LetterFill::kChrome, logo::kChrome, 3.0, 0.0, 4, 4};
  DrawLettering(img, "too", FitText("too", 70, 8, 180, 88, 1.25, 0.15), big);
  DrawLettering(img, "cool", FitText("cool", 36, 100, 250, 92, 1.25, 0.15), big);
  return img;
}

}  // namespace assetgen
