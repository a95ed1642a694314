// "kep.sci": a night skyline under a starfield, dark at the top where the strips and the
// object sit over it. Drawn only in 0..95, which scene 1 and scene 3 colour alike.
#include <algorithm>
#include <cmath>

#include "assetgen/pictures.h"

namespace assetgen {
namespace {

constexpr int kW = 320, kH = 200;
constexpr int kHorizon = 158;  // where the glow is brightest, behind the buildings

void PaintSky(IndexImage& img) {
  for (int y = 0; y < kH; ++y) {
    const double t = std::pow(std::min(1.0, y / double(kHorizon)), 1.8);
    for (int x = 0; x < kW; ++x) {
      // A soft bank of haze above the horizon, brighter towards the centre of the city.
      const double haze = 0.06 * Fbm(x / 40.0, y / 14.0, 64, 3, 7) * t;
      const double centre = 0.08 * std::exp(-std::pow((x - 170) / 120.0, 2)) * t;
      img.At(x, y) = static_cast<std::uint8_t>(Dither(kep::kSky, t * 0.9 + haze + centre, x, y));
    }
  }
}

void PaintStars(IndexImage& img) {
  Rng rng(0x5EA15);
  for (int i = 0; i < 260; ++i) {
    const int x = rng.Below(kW);
    const int y = static_cast<int>(std::pow(rng.Uniform(), 1.7) * 120);
    const double bright = std::pow(rng.Uniform(), 2.2);
    img.Put(x, y, kep::kStar.Index(0.15 + 0.7 * bright));
    if (bright > 0.8) {  // the brightest get a small cross
      const int arm = kep::kStar.Index(0.35 + 0.3 * bright);
      img.Put(x - 1, y, arm);
      img.Put(x + 1, y, arm);
      img.Put(x, y - 1, arm);
      img.Put(x, y + 1, arm);
      img.Put(x, y, kep::kStar.last);
    }
  }
}

void PaintMoon(IndexImage& img) {
  const double cx = 262, cy = 34, r = 13;
  for (int y = 14; y < 56; ++y) {
    for (int x = 240; x < 286; ++x) {
      const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
      const double d = std::sqrt(dx * dx + dy * dy);
      if (d < r) {
        // A crescent: the disc minus a disc shifted to the lower left, with a faint mare.
        const double sx = dx + 6, sy = dy - 3;
        const bool shadow = std::sqrt(sx * sx + sy * sy) < r * 0.92;
        const double mare = 0.12 * Fbm(x / 5.0, y / 5.0, 64, 2, 31);
        const double lit = shadow ? 0.12 : 0.72 + 0.28 * (1 - d / r) - mare;
        img.At(x, y) = static_cast<std::uint8_t>(Dither(kep::kStar, lit, x, y));
      } else if (d < r + 7) {
        const double halo = 0.22 * (1 - (d - r) / 7);
        const int cur = img.At(x, y);
        const int h = Dither(kep::kStar, halo, x, y);
        if (cur < kep::kStar.first || h > cur) img.At(x, y) = static_cast<std::uint8_t>(h);
      }
    }
  }
}

struct Tower {
  int left, right, top;
};

// One row of buildings: rectangles with set-backs and masts; `shade` 0..1 is their tone.
void PaintBuildings(IndexImage& img, Rng& rng, int baseTop, int spread, int minWidth, int maxWidth, double shade,
                    double windowChance, bool litEdges) {
  int x = -rng.Below(12);
  while (x < kW) {
    const int w = minWidth + rng.Below(maxWidth - minWidth + 1);
    Tower t{x, x + w - 1, baseTop - rng.Below(spread)};
    const bool setback = w > 14 && rng.Below(3) == 0;
    const int mast = rng.Below(5) == 0 ? 6 + rng.Below(10) : 0;
    for (int y = std::max(0, t.top - mast); y < kH; ++y) {
      for (int px = std::max(0, t.left); px <= std::min(kW - 1, t.right); ++px) {
        const bool inMast = y < t.top && px == (t.left + t.right) / 2;
        const bool inSetback = setback && y < t.top + 6 && (px < t.left + 3 || px > t.right - 3);
        if (y < t.top && !inMast) continue;
        if (inSetback) continue;
        // A faint rim on the side that faces the city's glow.
        double s = shade;
        if (litEdges && px == t.right && y > t.top) s += 0.18;
        img.At(px, y) = static_cast<std::uint8_t>(kep::kBuilding.Index(s));
      }
    }
    if (mast > 0) img.Put((t.left + t.right) / 2, t.top - mast, kep::kWindow.last);  // a red-amber beacon
    // Windows: a grid of 2 x 2 cells, some lit in warm amber of varied brightness.
    for (int wy = t.top + (setback ? 9 : 4); wy < kH - 2; wy += 5) {
      for (int wx = t.left + 2; wx + 1 <= t.right - 2; wx += 4) {
        if (rng.Uniform() >= windowChance) continue;
        const double b = 0.2 + 0.8 * std::pow(rng.Uniform(), 1.5);
        for (int j = 0; j < 2; ++j)
          for (int i = 0; i < 2; ++i)
            if (wx + i >= 0 && wx + i < kW)
              img.At(wx + i, wy + j) = static_cast<std::uint8_t>(kep::kWindow.Index(b - 0.1 * j));
      }
    }
    x += w + rng.Below(3);
  }
}

}  // namespace

IndexImage MakeSkyline() {
  IndexImage img(kW, kH, 0);
  PaintSky(img);
  PaintStars(img);
  PaintMoon(img);
  Rng rng(0xC17);
  PaintBuildings(img, rng, 150, 22, 10, 22, 0.55, 0.05, false);  // far: low, lighter, few lights
  PaintBuildings(img, rng, 168, 44, 14, 30, 0.22, 0.22, true);   // middle
  PaintBuildings(img, rng, 186, 30, 20, 40, 0.0, 0.3, true);     // near: darkest, most lights
  return img;
}

}  // namespace assetgen
