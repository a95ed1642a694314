// The warp's tunnel tables and the bump scene's light map.
#include "assetgen/tables.h"

#include <algorithm>
#include <cmath>

namespace assetgen {
namespace {
constexpr double kPi = 3.14159265358979323846;
}

WarpTables MakeTunnelTables() {
  // The screen is shown 4:3 with pixels 1.2 times taller than wide, so distances from
  // the axis count a row as 1.2 columns: the tunnel is round on the display.
  constexpr double kCx = 160, kCy = 100, kAspect = 1.2;
  constexpr double kTurns = 2;     // texture widths round the tunnel
  constexpr double kDepth = 5200;  // row = kDepth / distance: one texture height from
                                   // the screen's edge (distance ~190) to distance ~32
  constexpr double kNearest = 16;  // the far end: a disc of constant depth
  WarpTables t{Bytes(64000), Bytes(64000)};
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const double dx = x + 0.5 - kCx, dy = (y + 0.5 - kCy) * kAspect;
      const double r = std::max(kNearest, std::hypot(dx, dy));
      const double angle = std::atan2(dy, dx) + kPi;  // 0..2 pi
      const int u = static_cast<int>(std::floor(angle * kTurns * 256 / (2 * kPi)));
      const int v = static_cast<int>(std::floor(kDepth / r));
      t.column[y * 320 + x] = static_cast<std::uint8_t>(u & 255);
      t.row[y * 320 + x] = static_cast<std::uint8_t>(v & 255);
    }
  }
  return t;
}

Bytes MakeLightMap() {
  constexpr int kRows = 255, kRowBytes = 256;
  Bytes map(kRows * kRowBytes);
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kRowBytes; ++c) {
      const double d = std::min(1.0, std::hypot(r - 128.0, c - 128.0) / 128.0);
      // A broad spot with a tight highlight at its centre; both reach 0 at distance 128.
      const double light = 0.78 * std::pow(1 - d, 1.7) + 0.22 * std::pow(1 - d, 14);
      map[r * kRowBytes + c] = static_cast<std::uint8_t>(std::lround(255 * light));
    }
  }
  return map;
}

}  // namespace assetgen
