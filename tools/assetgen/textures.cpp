// Environment maps as a chrome ball would see a studio: the page centre is the reflection
// straight back at the viewer (the key light), the rim of the disc of radius 128 is the
// reflection of what lies behind; above the horizon band the sky, below it the floor.
#include "assetgen/textures.h"

#include <algorithm>
#include <cmath>

#include "assetgen/palettes.h"

namespace assetgen {
namespace {

struct EnvLook {
  IndexRange ground, sky;
  std::uint32_t seed;
  bool checkerFloor;  // a tiled studio floor, or open ground lit by a low sun
};

// Reflection direction for a texel: the page is a sphere map, (u - 128, v - 128) / 128
// being the normal's screen components; the view ray reflects about it.
void Reflect(double u, double v, double& rx, double& ry, double& rz) {
  double nx = (u - 128) / 128.0, ny = (v - 128) / 128.0;
  const double len = std::hypot(nx, ny);
  if (len > 1) {
    nx /= len;
    ny /= len;
  }
  const double nz = std::sqrt(std::max(0.0, 1 - nx * nx - ny * ny));
  rx = 2 * nz * nx;
  ry = 2 * nz * ny;
  rz = 2 * nz * nz - 1;
}

IndexImage PaintEnvironment(const EnvLook& look) {
  IndexImage img(256, 256, 0);
  for (int v = 0; v < 256; ++v) {
    for (int u = 0; u < 256; ++u) {
      double rx, ry, rz;
      Reflect(u + 0.5, v + 0.5, rx, ry, rz);
      // The horizon: where the reflected ray is level. ry > 0 is the floor.
      const double elevation = -ry;  // 1 straight up, -1 straight down
      int c;
      if (elevation > 0.04) {
        // Sky: brighter towards the horizon, with soft clouds.
        const double cloud = 0.12 * (Fbm(rx * 3 + 5, rz * 3 + 5, 64, 3, look.seed) - 0.5);
        c = Dither(look.sky, 0.18 + 0.5 * std::pow(1 - elevation, 2.5) + cloud, u, v);
      } else if (elevation > -0.04) {
        c = look.sky.Index(0.95);  // the bright horizon band
      } else {
        const double near = std::pow(1 + elevation, 3.0);
        if (look.checkerFloor) {
          // A checker of softly lit tiles, brightest near the horizon.
          const double fx = rx / (-elevation + 0.05), fz = rz / (-elevation + 0.05);
          const bool tile = (static_cast<int>(std::floor(fx * 1.5)) + static_cast<int>(std::floor(fz * 1.5))) & 1;
          c = Dither(look.ground, 0.1 + 0.55 * near + (tile ? 0.14 : 0.0), u, v);
        } else {
          // Open ground under a low sun: bright at the horizon, ripples of light on it.
          const double ripple =
              0.08 * std::sin((rx / (-elevation + 0.08)) * 5 + Fbm(rx * 4, rz * 4, 64, 2, look.seed) * 6);
          c = Dither(look.ground, 0.3 + 0.62 * std::pow(1 + elevation, 1.6) + ripple, u, v);
        }
      }
      // The key light straight ahead (the brightest texel, at the page's centre) and a
      // softer fill light to the upper left.
      const double key = std::exp(-(std::pow(u - 128, 2) + std::pow(v - 128, 2)) / 180.0);
      const double fill = std::exp(-(std::pow(u - 70, 2) + std::pow(v - 64, 2)) / 90.0);
      if (key > 0.2 || fill > 0.35) c = look.sky.Index(0.82 + 0.18 * std::max(key, fill));
      img.At(u, v) = static_cast<std::uint8_t>(c);
    }
  }
  return img;
}

}  // namespace

IndexImage MakeStudioEnvironment() { return PaintEnvironment({env::kGround, env::kSky, 41, true}); }

IndexImage MakeSunsetEnvironment() { return PaintEnvironment({code::kTorusGround, code::kTorusSky, 97, false}); }

Bytes TextureFile(const IndexImage& image, std::size_t bytes) {
  return Bytes(image.pixels.begin(), image.pixels.begin() + static_cast<std::ptrdiff_t>(bytes));
}

}  // namespace assetgen
