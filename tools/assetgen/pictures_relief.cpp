// "turbina.sci": the height field that the moving spot lights. A turbine in a riveted
// housing on a floor of plates. Heights are smooth so that the slopes (which shift the
// light) read as shape; the same bytes are flashed as a picture through "bump.pal".
#include <algorithm>
#include <cmath>

#include "assetgen/pictures.h"

namespace assetgen {
namespace {

constexpr int kW = 320, kH = 200;
constexpr double kCx = 160, kCy = 102;
constexpr double kPi = 3.14159265358979323846;

// A rounded bump of the given radius and height at (x, y) around (cx, cy); 0 outside.
double Dome(double x, double y, double cx, double cy, double radius, double height) {
  const double d = std::hypot(x - cx, y - cy) / radius;
  return d >= 1 ? 0.0 : height * std::sqrt(1 - d * d);
}

// A ring of the given centre radius, half-width and height, rounded in cross-section.
double Ring(double r, double centre, double half, double height) {
  const double d = std::abs(r - centre) / half;
  return d >= 1 ? 0.0 : height * (0.5 + 0.5 * std::cos(d * kPi));
}

// The floor: square plates 40 x 40 with bevelled seams and a rivet near each corner.
double Floor(double x, double y) {
  const double px = std::fmod(x, 40.0), py = std::fmod(y, 40.0);
  const double edge = std::min({px, py, 40 - px, 40 - py});
  double h = 48 + 22 * Smoothstep(0.0, 5.0, edge);
  for (double rx : {6.0, 34.0})
    for (double ry : {6.0, 34.0}) h += Dome(px, py, rx, ry, 2.6, 14);
  return h;
}

double Turbine(double x, double y) {
  const double dx = x - kCx, dy = (y - kCy) * 1.04;
  const double r = std::hypot(dx, dy);
  const double a = std::atan2(dy, dx);
  if (r > 100) return -1;  // outside: the floor shows
  double h = 0;
  // The housing: a broad raised rim with two fine rings on it, and bolts around it.
  h += Ring(r, 92, 9, 150);
  h += Ring(r, 88, 1.6, 18) + Ring(r, 96, 1.6, 18);
  for (int b = 0; b < 24; ++b) {
    const double ba = b * 2 * kPi / 24;
    h += Dome(x, y, kCx + 92 * std::cos(ba), kCy + 92 * std::sin(ba) / 1.04, 2.8, 30);
  }
  // The well between the rim and the hub, sloping down to its centre.
  const double well = 30 + 40 * Smoothstep(20, 82, r);
  // Eleven blades that sweep round as they go out, rounded on top.
  const double phase = a * 11 + r * 0.055;
  const double blade = Smoothstep(0.2, 0.95, 0.5 + 0.5 * std::cos(phase));
  const double bladeHeight = r < 82 && r > 18 ? 120 * std::sin(Clamp01((r - 18) / 64) * kPi * 0.85 + 0.2) : 0;
  h += (r < 84) ? well + blade * std::max(0.0, bladeHeight) : 0;
  // The hub: a dome with a groove and six bolts.
  h += Dome(x, y, kCx, kCy, 22, 120) + Ring(r, 15, 2.2, -30);
  for (int b = 0; b < 6; ++b) {
    const double ba = b * 2 * kPi / 6 + 0.3;
    h += Dome(x, y, kCx + 10 * std::cos(ba), kCy + 10 * std::sin(ba), 2.2, 16);
  }
  // The rim's outer face falls to the floor.
  if (r > 92) h = std::max(h, Floor(x, y));
  return h;
}

}  // namespace

IndexImage MakeTurbine() {
  IndexImage img(kW, kH, 0);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const double t = Turbine(x + 0.5, y + 0.5);
      double h = t < 0 ? Floor(x + 0.5, y + 0.5) : t;
      h += 3 * (Fbm(x / 3.0, y / 3.0, 128, 2, 77) - 0.5);  // brushed-metal grain
      img.At(x, y) = static_cast<std::uint8_t>(std::clamp(static_cast<int>(std::lround(h)), 0, 255));
    }
  }
  return img;
}

}  // namespace assetgen
