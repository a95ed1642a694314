// Building the sine and cosine tables, and the rotation with its projection.
#include "render3d/trig.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace render3d {

namespace {

std::size_t AngleIndex(std::int16_t angle) {
  // The callers keep their angles in 0..358; anything past the tables is a caller's fault.
  if (angle < 0 || angle > 360) throw std::out_of_range("rotation angle outside 0..360");
  return static_cast<std::size_t>(angle);
}

// m(v, t): the 32-bit product divided by 1,000, truncated toward zero.
std::int32_t Scaled(std::int32_t v, std::int32_t t) { return v * t / kTrigScale; }

}  // namespace

void InitTrig(machine::Machine& m, Trig& trig) {
  for (int i = 0; i <= 360; ++i) {
    const double angle = (2.0 * i) * std::numbers::pi / 360.0;
    trig.SinTable[i] = static_cast<std::int16_t>(std::round(std::sin(angle) * kTrigScale));
  }
  for (int i = 0; i <= 360; ++i) {
    const double angle = (2.0 * i) * std::numbers::pi / 360.0;
    trig.CosTable[i] = static_cast<std::int16_t>(std::round(std::cos(angle) * kTrigScale));
  }
  // Per entry: the angle, the function, the scaling and the rounding on the coprocessor.
  m.Charge(machine::CostKind::kFloatOp, 2 * 361 * 6);
}

RotatedPoint Rotate(const Trig& trig, std::int16_t x, std::int16_t y, std::int16_t z, std::int16_t a, std::int16_t b,
                    std::int16_t c) {
  const std::int32_t sa = trig.SinTable[AngleIndex(a)], ca = trig.CosTable[AngleIndex(a)];
  const std::int32_t sb = trig.SinTable[AngleIndex(b)], cb = trig.CosTable[AngleIndex(b)];
  const std::int32_t sc = trig.SinTable[AngleIndex(c)], cc = trig.CosTable[AngleIndex(c)];
  // About the x axis by a.
  const auto y1 = static_cast<std::int16_t>(Scaled(y, ca) - Scaled(z, sa));
  const auto z1 = static_cast<std::int16_t>(Scaled(y, sa) + Scaled(z, ca));
  // About the z axis by b.
  const auto x1 = static_cast<std::int16_t>(Scaled(x, cb) - Scaled(y1, sb));
  const auto y2 = static_cast<std::int16_t>(Scaled(x, sb) + Scaled(y1, cb));
  // About the y axis by c.
  const auto z2 = static_cast<std::int16_t>(Scaled(z1, cc) - Scaled(x1, sc));
  const auto x2 = static_cast<std::int16_t>(Scaled(x1, cc) + Scaled(z1, sc));
  return {x2, y2, z2};
}

void RotateProject(machine::Machine& m, const Trig& trig, std::int16_t x, std::int16_t y, std::int16_t z,
                   std::int16_t centreX, std::int16_t centreY, std::int16_t angleA, std::int16_t angleB,
                   std::int16_t angleC, std::int16_t scale, std::int16_t& sx, std::int16_t& sy, std::int16_t& sz) {
  const RotatedPoint r = Rotate(trig, x, y, z, angleA, angleB, angleC);
  sx = static_cast<std::int16_t>(centreX + std::int32_t{r.x} * scale / -256);
  sy = static_cast<std::int16_t>(centreY + std::int32_t{r.y} * scale / -256);
  sz = r.z;
  m.Charge(machine::CostKind::kVertexTransform, 1);
}

}  // namespace render3d
