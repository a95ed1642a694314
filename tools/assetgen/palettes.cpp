// The colours of the show: one cold night (navy, violet) with hot accents (magenta, amber,
// cyan), varied per scene. Every value is a 6-bit DAC component.
#include "assetgen/palettes.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace assetgen {

void Palette::Set(int index, Dac c) {
  bytes[index * 3 + 0] = static_cast<std::uint8_t>(std::clamp(c.r, 0, 63));
  bytes[index * 3 + 1] = static_cast<std::uint8_t>(std::clamp(c.g, 0, 63));
  bytes[index * 3 + 2] = static_cast<std::uint8_t>(std::clamp(c.b, 0, 63));
}

Dac Palette::Get(int index) const { return {bytes[index * 3], bytes[index * 3 + 1], bytes[index * 3 + 2]}; }

void Palette::Ramp(int first, int last, std::initializer_list<Dac> stops) {
  const std::vector<Dac> s(stops);
  const int n = last - first;
  for (int i = 0; i <= n; ++i) {
    const double t = n == 0 ? 0.0 : static_cast<double>(i) / n * (s.size() - 1);
    const std::size_t k = std::min(static_cast<std::size_t>(t), s.size() - 2);
    const double f = t - static_cast<double>(k);
    auto mix = [&](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * f)); };
    Set(first + i, {mix(s[k].r, s[k + 1].r), mix(s[k].g, s[k + 1].g), mix(s[k].b, s[k + 1].b)});
  }
}

int IndexRange::Index(double shade) const {
  const double v = std::clamp(shade, 0.0, 1.0);
  return first + static_cast<int>(std::lround(v * (last - first)));
}

namespace {

// 0..95: the night over the city, shared by scene 1 and scene 3.
void PaintCity(Palette& p) {
  p.Set(0, {0, 0, 0});
  p.Ramp(kep::kSky.first, kep::kSky.last,
         {{1, 1, 4}, {2, 3, 10}, {5, 5, 18}, {10, 6, 26}, {24, 9, 34}, {46, 18, 36}, {63, 40, 30}});
  p.Ramp(kep::kBuilding.first, kep::kBuilding.last, {{1, 1, 3}, {4, 4, 10}, {9, 9, 18}, {14, 14, 26}});
  p.Ramp(kep::kWindow.first, kep::kWindow.last, {{14, 8, 2}, {40, 24, 6}, {60, 44, 16}, {63, 60, 40}});
  p.Ramp(kep::kStar.first, kep::kStar.last, {{6, 8, 18}, {20, 26, 44}, {42, 50, 63}, {63, 63, 63}});
}

Palette Logos() {
  Palette p;
  PaintCity(p);
  // Chrome: the sky half falls from white to deep blue, the horizon is nearly black, the
  // ground half rises from violet through magenta to a pale amber rim.
  p.Ramp(logo::kChrome.first, logo::kChrome.last,
         {{63, 63, 63},
          {40, 52, 63},
          {16, 30, 56},
          {4, 8, 28},
          {2, 1, 8},
          {20, 4, 28},
          {48, 12, 40},
          {63, 36, 28},
          {63, 58, 44}});
  p.Ramp(logo::kOutline.first, logo::kOutline.last, {{4, 0, 10}, {14, 2, 26}, {36, 6, 42}, {63, 18, 50}});
  p.Ramp(logo::kCyan.first, logo::kCyan.last, {{0, 4, 12}, {0, 24, 40}, {8, 50, 60}, {44, 63, 63}});
  p.Ramp(logo::kGold.first, logo::kGold.last, {{14, 4, 0}, {44, 20, 0}, {63, 44, 6}, {63, 62, 40}});
  p.Ramp(logo::kHot.first, logo::kHot.last, {{30, 2, 24}, {56, 10, 40}, {63, 36, 56}, {63, 60, 63}});
  p.Set(logo::kWhite, {63, 63, 63});
  return p;
}

Palette Object() {
  Palette p;
  PaintCity(p);
  // The studio's floor: black through violet and magenta to amber at the horizon.
  p.Ramp(env::kGround.first, env::kGround.last,
         {{2, 0, 6}, {12, 2, 22}, {30, 6, 38}, {52, 14, 40}, {63, 34, 26}, {63, 54, 36}});
  // The studio's sky: deep blue to cyan to the white of the key light.
  p.Ramp(env::kSky.first, env::kSky.last,
         {{2, 4, 16}, {6, 14, 36}, {14, 32, 54}, {30, 50, 63}, {50, 60, 63}, {63, 63, 63}});
  return p;
}

Palette Bump() {
  Palette p;
  // Summed light: black, then cold steel, then white where the surface faces the spot.
  p.Ramp(0, 255, {{0, 0, 0}, {2, 3, 12}, {6, 10, 28}, {14, 24, 44}, {28, 42, 58}, {46, 56, 63}, {63, 63, 63}});
  return p;
}

Palette Text() {
  Palette p;
  // Monotone in brightness: violet in the darks, cyan in the lights, near white at the top.
  p.Ramp(text::kRamp.first, text::kRamp.last,
         {{0, 0, 0}, {10, 2, 18}, {18, 8, 36}, {16, 24, 50}, {20, 42, 60}, {40, 58, 63}, {60, 63, 63}});
  p.Set(255, {63, 63, 63});
  return p;
}

Palette Code() {
  Palette p;
  p.Set(0, {0, 0, 0});
  p.Set(code::kBackground, {1, 2, 6});
  p.Ramp(code::kGutter.first, code::kGutter.last, {{3, 4, 10}, {10, 12, 22}});
  p.Ramp(code::kComment.first, code::kComment.last, {{8, 10, 18}, {20, 24, 36}});
  p.Ramp(code::kText.first, code::kText.last, {{24, 30, 40}, {50, 56, 63}});
  p.Ramp(code::kNumber.first, code::kNumber.last, {{36, 20, 4}, {63, 48, 20}});
  p.Ramp(code::kString.first, code::kString.last, {{8, 30, 24}, {30, 63, 48}});
  p.Ramp(code::kPunctuation.first, code::kPunctuation.last, {{30, 18, 44}, {50, 34, 63}});
  p.Set(code::kKeyword, {63, 63, 63});
  p.Ramp(code::kBar.first, code::kBar.last, {{6, 2, 16}, {24, 8, 40}, {50, 30, 63}});
  p.Ramp(code::kTorusGround.first, code::kTorusGround.last,
         {{4, 0, 2}, {20, 4, 10}, {44, 12, 16}, {62, 32, 10}, {63, 52, 24}, {63, 62, 48}});
  p.Ramp(code::kTorusSky.first, code::kTorusSky.last,
         {{6, 2, 20}, {20, 6, 44}, {44, 18, 60}, {62, 40, 63}, {63, 58, 63}, {63, 63, 63}});
  return p;
}

Palette Tile() {
  Palette p;
  p.Set(0, {0, 0, 0});
  p.Ramp(tile::kBoard.first, tile::kBoard.last, {{1, 2, 6}, {3, 6, 16}, {6, 12, 26}, {10, 20, 34}});
  p.Ramp(tile::kTrace.first, tile::kTrace.last, {{8, 4, 12}, {24, 10, 24}, {46, 18, 30}, {62, 36, 28}, {63, 56, 40}});
  p.Ramp(tile::kPad.first, tile::kPad.last, {{16, 10, 2}, {40, 28, 6}, {60, 48, 14}, {63, 62, 44}});
  p.Ramp(tile::kChip.first, tile::kChip.last, {{3, 2, 6}, {8, 6, 14}, {18, 14, 28}, {36, 32, 50}});
  p.Ramp(tile::kGlow.first, tile::kGlow.last, {{0, 10, 20}, {0, 30, 44}, {16, 52, 63}, {50, 63, 63}});
  return p;
}

// The first frame's palette: the logo palette at brightness level 1 of 64, as the first
// ScalePalette of a silent channel would show it (every entry black).
Palette Opening(const Palette& logos) {
  Palette p;
  for (std::size_t k = 0; k < p.bytes.size(); ++k) p.bytes[k] = static_cast<std::uint8_t>((logos.bytes[k] * 1) >> 6);
  return p;
}

}  // namespace

ScenePalettes MakeScenePalettes() {
  ScenePalettes s;
  s.logos = Logos();
  s.opening = Opening(s.logos);
  s.bump = Bump();
  s.object = Object();
  s.text = Text();
  s.code = Code();
  s.tile = Tile();
  return s;
}

}  // namespace assetgen
