// The indexed image, the random generator, noise and dithering.
#include "assetgen/raster.h"

#include <algorithm>
#include <cmath>

namespace assetgen {

// Put drops whatever falls outside, so x and y may be negative or place `src` partly off the
// image.
void IndexImage::Overlay(const IndexImage& src, int x, int y) {
  for (int j = 0; j < src.height; ++j)
    for (int i = 0; i < src.width; ++i)
      if (src.At(i, j) != 0) Put(x + i, y + j, src.At(i, j));
}

double Field::Clamped(int x, int y) const { return At(std::clamp(x, 0, width - 1), std::clamp(y, 0, height - 1)); }

// The state advances by a fixed odd step and only the returned copy is mixed, so a seed fully
// determines the sequence.
std::uint64_t Rng::Next() {
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

namespace {

// A hash of a lattice point to 0..1.
double Lattice(int x, int y, std::uint32_t seed) {
  std::uint32_t h =
      static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  // The low 24 bits are divided by their maximum, so both 0 and 1 can occur.
  return (h & 0xFFFFFF) / 16777215.0;
}

// The % operator keeps the sign of v, so negatives need lifting: Wrap(-1, 8) is -1 + 8 = 7.
int Wrap(int v, int period) {
  const int m = v % period;
  return m < 0 ? m + period : m;
}

}  // namespace

double ValueNoise(double x, double y, int period, std::uint32_t seed) {
  // Floor, not a cast, keeps the fraction in 0..1 below zero: x = -0.25 lies in cell -1 at 0.75.
  const double fx = std::floor(x), fy = std::floor(y);
  const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
  const double tx = x - fx, ty = y - fy;
  const double sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
  // The right-hand neighbour wraps as well, so the last cell blends back into column 0 and the
  // seam closes.
  const int x0 = Wrap(ix, period), x1 = Wrap(ix + 1, period);
  const int y0 = Wrap(iy, period), y1 = Wrap(iy + 1, period);
  const double a = Lattice(x0, y0, seed), b = Lattice(x1, y0, seed);
  const double c = Lattice(x0, y1, seed), d = Lattice(x1, y1, seed);
  return (a + (b - a) * sx) * (1 - sy) + (c + (d - c) * sx) * sy;
}

double Fbm(double x, double y, int period, int octaves, std::uint32_t seed) {
  double sum = 0, weight = 1, total = 0;
  for (int o = 0; o < octaves; ++o) {
    sum += weight * ValueNoise(x, y, period, seed + 101u * o);
    total += weight;
    x *= 2;
    y *= 2;
    // The period doubles along with the coordinates, so every octave still repeats over the
    // caller's original distance.
    period *= 2;
    weight *= 0.5;
  }
  // Dividing by the weights used keeps the sum in 0..1, for instance by 1.75 for three octaves;
  // `octaves` must be at least 1.
  return sum / total;
}

double Bayer4(int x, int y) {
  static constexpr int kMatrix[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  return (kMatrix[y & 3][x & 3] + 0.5) / 16.0;
}

int Dither(const IndexRange& range, double shade, int x, int y) {
  // For range 144..152 and shade 0.55, v is 4.4: six of the 16 thresholds lie below 0.4, so six
  // pixels in each 4 x 4 block get 149 and the rest 148.
  const double v = Clamp01(shade) * (range.last - range.first);
  const int base = static_cast<int>(std::floor(v));
  const int step = (v - base) > Bayer4(x, y) ? 1 : 0;
  return std::min(range.last, range.first + base + step);
}

double SegmentDistance(double px, double py, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay;
  const double len2 = dx * dx + dy * dy;
  // A segment of zero length takes t = 0 and yields the distance to its first end.
  double t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  const double ex = ax + t * dx - px, ey = ay + t * dy - py;
  return std::sqrt(ex * ex + ey * ey);
}

double Smoothstep(double edge0, double edge1, double x) {
  // The edges must differ, since their difference is the divisor.
  const double t = Clamp01((x - edge0) / (edge1 - edge0));
  return t * t * (3 - 2 * t);
}

double Clamp01(double x) { return std::clamp(x, 0.0, 1.0); }

}  // namespace assetgen
