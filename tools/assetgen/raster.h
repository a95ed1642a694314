// Drawing helpers shared by the pictures and textures: an indexed image, a seeded random
// generator, smooth noise, distance functions and ordered dithering.
#pragma once

#include <cstdint>
#include <vector>

#include "assetgen/bytes.h"
#include "assetgen/palettes.h"

namespace assetgen {

// One colour index per pixel, row-major.
struct IndexImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;

  IndexImage() = default;
  IndexImage(int w, int h, std::uint8_t fill = 0) : width(w), height(h), pixels(std::size_t(w) * h, fill) {}
  std::uint8_t& At(int x, int y) { return pixels[std::size_t(y) * width + x]; }
  std::uint8_t At(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  void Put(int x, int y, int index) {
    if (Inside(x, y)) At(x, y) = static_cast<std::uint8_t>(index);
  }
  // Copies the non-zero pixels of `src` with its top-left corner at (x, y).
  void Overlay(const IndexImage& src, int x, int y);
};

// A field of real values, row-major (shades, heights, masks).
struct Field {
  int width = 0, height = 0;
  std::vector<double> v;

  Field() = default;
  Field(int w, int h, double fill = 0.0) : width(w), height(h), v(std::size_t(w) * h, fill) {}
  double& At(int x, int y) { return v[std::size_t(y) * width + x]; }
  double At(int x, int y) const { return v[std::size_t(y) * width + x]; }
  // Clamped to the edges.
  double Clamped(int x, int y) const;
};

// SplitMix64: every generated file draws from its own fixed seed.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next();
  double Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
  double Range(double lo, double hi) { return lo + (hi - lo) * Uniform(); }
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }

 private:
  std::uint64_t state_;
};

// Smooth value noise in 0..1 on a lattice of `period` cells that repeats every `period`
// cells (so a field sampled over whole periods tiles seamlessly), seeded.
double ValueNoise(double x, double y, int period, std::uint32_t seed);
// Sum of `octaves` of value noise, each twice the frequency and half the weight; 0..1.
double Fbm(double x, double y, int period, int octaves, std::uint32_t seed);

// 4 x 4 ordered-dither threshold in (0, 1) for a pixel.
double Bayer4(int x, int y);
// A shade 0..1 to an index of `range` with ordered dithering between neighbouring entries.
int Dither(const IndexRange& range, double shade, int x, int y);

// Distance from (px, py) to the segment (ax, ay)-(bx, by).
double SegmentDistance(double px, double py, double ax, double ay, double bx, double by);

double Smoothstep(double edge0, double edge1, double x);
double Clamp01(double x);

}  // namespace assetgen
