// "hatter5.sci": a 256 x 256 circuit board that tiles in both directions, for the tunnel.
// Traces run on an 8-pixel lattice and wrap at the edges, so the tile has no seam; rows 0-2
// are a dark groove (the scene clears the first 640 bytes of the texture anyway), which
// the tunnel turns into rings.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "assetgen/pictures.h"

namespace assetgen {
namespace {

constexpr int kSize = 256;
constexpr int kLattice = 8;

int Wrap(int v) { return ((v % kSize) + kSize) % kSize; }

struct Layers {
  std::vector<double> trace = std::vector<double>(kSize * kSize, std::numeric_limits<double>::max());
  std::vector<int> traceId = std::vector<int>(kSize * kSize, -1);
  std::vector<double> pad = std::vector<double>(kSize * kSize, std::numeric_limits<double>::max());
};

// Distance from every pixel near the segment to it, kept where nearer; coordinates may
// lie outside the tile and wrap.
void SplatSegment(Layers& l, double ax, double ay, double bx, double by, int id) {
  const int x0 = static_cast<int>(std::floor(std::min(ax, bx))) - 4,
            x1 = static_cast<int>(std::ceil(std::max(ax, bx))) + 4;
  const int y0 = static_cast<int>(std::floor(std::min(ay, by))) - 4,
            y1 = static_cast<int>(std::ceil(std::max(ay, by))) + 4;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const double d = SegmentDistance(x + 0.5, y + 0.5, ax, ay, bx, by);
      const int k = Wrap(y) * kSize + Wrap(x);
      if (d < l.trace[k]) {
        l.trace[k] = d;
        l.traceId[k] = id;
      }
    }
}

void SplatPad(Layers& l, double cx, double cy) {
  for (int y = static_cast<int>(cy) - 5; y <= static_cast<int>(cy) + 5; ++y)
    for (int x = static_cast<int>(cx) - 5; x <= static_cast<int>(cx) + 5; ++x) {
      const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
      const int k = Wrap(y) * kSize + Wrap(x);
      l.pad[k] = std::min(l.pad[k], d);
    }
}

// Random walks on the lattice: mostly straight, turning by 45 degrees now and then.
void RouteTraces(Layers& l, Rng& rng) {
  static constexpr int kDx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
  static constexpr int kDy[8] = {0, 1, 1, 1, 0, -1, -1, -1};
  for (int id = 0; id < 70; ++id) {
    int gx = rng.Below(kSize / kLattice), gy = 1 + rng.Below(kSize / kLattice - 1);
    int dir = rng.Below(4) * 2;  // start straight
    const int steps = 3 + rng.Below(9);
    double px = gx * kLattice, py = gy * kLattice;
    SplatPad(l, px, py);
    for (int s = 0; s < steps; ++s) {
      const int run = 1 + rng.Below(3);
      const double nx = px + kDx[dir] * kLattice * run, ny = py + kDy[dir] * kLattice * run;
      SplatSegment(l, px, py, nx, ny, id);
      px = nx;
      py = ny;
      if (rng.Below(3) == 0) dir = (dir + (rng.Below(2) ? 1 : 7)) % 8;
    }
    SplatPad(l, px, py);
  }
}

struct Chip {
  int x, y, w, h;
};

void PaintChip(IndexImage& img, const Chip& c) {
  // Pins along the long sides, then the body with a bevel and an orientation dot.
  for (int i = 3; i < c.w - 2; i += 4)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 2; ++k) {
        img.At(Wrap(c.x + i + k), Wrap(c.y - 3 + j)) = static_cast<std::uint8_t>(tile::kPad.Index(0.55 + 0.15 * j));
        img.At(Wrap(c.x + i + k), Wrap(c.y + c.h + j)) = static_cast<std::uint8_t>(tile::kPad.Index(0.85 - 0.15 * j));
      }
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) {
      const int edge = std::min({x, y, c.w - 1 - x, c.h - 1 - y});
      double s = 0.3 + 0.08 * Fbm(x / 4.0, y / 4.0, 64, 2, 19);
      if (edge == 0) s = (x == 0 || y == 0) ? 0.85 : 0.1;  // lit top-left, dark bottom-right
      else if (edge == 1) s = (x == 1 || y == 1) ? 0.6 : 0.18;
      if (std::hypot(x - 5.0, y - 5.0) < 2.2) s = 0.08;
      img.At(Wrap(c.x + x), Wrap(c.y + y)) = static_cast<std::uint8_t>(Dither(tile::kChip, s, x, y));
    }
}

}  // namespace

IndexImage MakeCircuitTile() {
  IndexImage img(kSize, kSize, 0);
  Layers layers;
  Rng rng(0xB0A4D);
  RouteTraces(layers, rng);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const int k = y * kSize + x;
      // The board: dark fibre with a faint lattice of dots.
      double board = 0.25 + 0.35 * Fbm(x / 32.0, y / 32.0, 8, 4, 5);
      if (x % kLattice == 4 && y % kLattice == 4) board += 0.25;
      int c = Dither(tile::kBoard, board, x, y);
      const double t = layers.trace[k];
      if (t < 2.6) c = Dither(tile::kBoard, 0.05, x, y);  // the etched gap beside a trace
      if (t < 1.7) {
        const bool lit = layers.traceId[k] % 5 == 0;  // one trace in five carries light
        const double round = 1 - t / 1.7;
        c = lit ? Dither(tile::kGlow, 0.35 + 0.65 * round, x, y) : Dither(tile::kTrace, 0.3 + 0.6 * round, x, y);
      }
      const double p = layers.pad[k];
      if (p < 3.4) c = Dither(tile::kPad, 0.35 + 0.6 * (1 - p / 3.4), x, y);
      if (p < 1.2) c = tile::kBoard.first;  // the drilled hole
      img.At(x, y) = static_cast<std::uint8_t>(c);
    }
  }
  for (const Chip& chip : {Chip{20, 36, 44, 20}, Chip{150, 120, 36, 16}, Chip{230, 200, 48, 24}, Chip{90, 190, 24, 12}})
    PaintChip(img, chip);
  // The groove where the texture's first rows are cleared.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < kSize; ++x) img.At(x, y) = 0;
  for (int x = 0; x < kSize; ++x) img.At(x, 3) = static_cast<std::uint8_t>(tile::kBoard.Index(0.9));
  return img;
}

}  // namespace assetgen
