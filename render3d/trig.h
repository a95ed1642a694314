// Integer trigonometry of the 3D renderer: sine and cosine by whole degrees times 1,000, built
// once at start-up, and the one rotation (about x, then z, then y) with its parallel
// projection. No floating point after InitTrig.
#pragma once

#include <array>
#include <cstdint>

#include "machine/machine.h"

namespace render3d {

constexpr int kTrigScale = 1000;

// The trigonometry module's tables: index = angle in whole degrees 0..360.
struct Trig {
  std::array<std::int16_t, 361> SinTable{};
  std::array<std::int16_t, 361> CosTable{};
};

// Fills both tables: entry i is sin (or cos) of 2i x pi / 360 times 1,000, rounded to the
// nearest integer with halves away from zero (no entry lies near a half).
void InitTrig(machine::Machine& m, Trig& trig);

struct RotatedPoint {
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::int16_t z = 0;
  friend bool operator==(const RotatedPoint&, const RotatedPoint&) = default;
};

// Rotates (x, y, z) by a about the x axis, then b about the z axis, then c about the y axis.
// Every table product is 32-bit and divided by 1,000 with truncation toward zero on its own,
// before the sums; results are 16-bit. Angles must be 0..360.
RotatedPoint Rotate(const Trig& trig, std::int16_t x, std::int16_t y, std::int16_t z, std::int16_t a, std::int16_t b,
                    std::int16_t c);

// Rotates, then projects in parallel with both axes negated: sx = centreX + (x'' x scale) /
// (-256), sy = centreY + (y'' x scale) / (-256), sz = z''; divisions truncate toward zero.
void RotateProject(machine::Machine& m, const Trig& trig, std::int16_t x, std::int16_t y, std::int16_t z,
                   std::int16_t centreX, std::int16_t centreY, std::int16_t angleA, std::int16_t angleB,
                   std::int16_t angleC, std::int16_t scale, std::int16_t& sx, std::int16_t& sy, std::int16_t& sz);

}  // namespace render3d
