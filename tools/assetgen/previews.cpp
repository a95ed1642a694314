// The warp, the bump light and the objects composed for the contact sheet.
#include "assetgen/previews.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <vector>

namespace assetgen {
namespace {

// The integer rotation of the renderer: tables of sine and cosine times 1,000, products
// truncated towards zero one by one, about x by a, then z by b, then y by c.
struct Trig {
  // With 361 entries both 0 and 360 are valid indices, so a full turn needs no reducing first.
  std::array<int, 361> sin{}, cos{};
  Trig() {
    for (int i = 0; i <= 360; ++i) {
      const double a = 2.0 * i * 3.14159265358979323846 / 360;
      sin[i] = static_cast<int>(std::lround(std::sin(a) * 1000));
      cos[i] = static_cast<int>(std::lround(std::cos(a) * 1000));
    }
  }
};

// Each product drops its fraction before any sum is taken: M(-7, 866) is -6062 / 1000, which gives
// -6, not -7.
int M(int v, int t) { return static_cast<int>(static_cast<long>(v) * t / 1000); }

// The angles index the tables directly, so they must be whole degrees from 0 to 360; nothing here
// wraps a negative or larger one.
std::array<int, 3> Rotate(const std::array<int, 3>& p, int a, int b, int c) {
  static const Trig trig;
  const int sa = trig.sin[a], ca = trig.cos[a], sb = trig.sin[b], cb = trig.cos[b], sc = trig.sin[c], cc = trig.cos[c];
  const int y1 = M(p[1], ca) - M(p[2], sa), z1 = M(p[1], sa) + M(p[2], ca);
  // This stage works on the truncated y1, and the next on x1 and z1, so reordering or merging the
  // stages would change the vertices.
  const int x1 = M(p[0], cb) - M(y1, sb), y2 = M(p[0], sb) + M(y1, cb);
  const int z2 = M(z1, cc) - M(x1, sc), x2 = M(x1, cc) + M(z1, sc);
  return {x2, y2, z2};
}

struct Vertex {
  double x, y, u, v;
};

// Affine texture fill through barycentric weights (a preview, not the show's filler).
void FillTriangle(IndexImage& dest, const IndexImage& texture, const Vertex& a, const Vertex& b, const Vertex& c) {
  const int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
  const int x1 = std::min(dest.width - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
  const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
  const int y1 = std::min(dest.height - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
  // Twice the signed area. Dividing by it makes the weights positive inside for either winding;
  // zero means the corners lie on one line.
  const double area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
  if (area == 0) return;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const double px = x + 0.5, py = y + 0.5;
      const double wa = ((b.x - px) * (c.y - py) - (c.x - px) * (b.y - py)) / area;
      const double wb = ((c.x - px) * (a.y - py) - (a.x - px) * (c.y - py)) / area;
      const double wc = 1 - wa - wb;
      if (wa < 0 || wb < 0 || wc < 0) continue;
      // Texture coordinates stay in 0..255, so the texture must be at least 256 x 256.
      const int u = std::clamp(static_cast<int>(wa * a.u + wb * b.u + wc * c.u), 0, 255);
      const int v = std::clamp(static_cast<int>(wa * a.v + wb * b.v + wc * c.v), 0, 255);
      dest.At(x, y) = texture.At(u, v);
    }
}

}  // namespace

IndexImage WarpPreview(const WarpTables& tables, const IndexImage& texture, int du, int dv) {
  IndexImage out(320, 200, 0);
  for (int k = 0; k < 64000; ++k) {
    // The mask wraps the shifted coordinates at 256, negative shifts included: column 250 with du
    // = 10 reads 4.
    const int u = (tables.column[k] + du) & 255, v = (tables.row[k] + dv) & 255;
    out.pixels[k] = texture.At(u, v);
  }
  return out;
}

IndexImage BumpPreview(const IndexImage& heights, const Bytes& lightMap, int x, int y) {
  IndexImage out(320, 200, 0);
  // Positions beyond the picture count as height 0 too, so the slopes below can look a row past
  // the bottom edge.
  const auto h = [&](int p) { return (p >= 640 && p < 64000) ? heights.pixels[p] : 0; };  // rows 0-1 cleared
  for (int r = 0; r < 256; ++r)
    for (int c = 0; c < 256; ++c) {
      const int px = x + c, py = y + r;
      if (px < 0 || px > 319 || py < 0 || py > 199) continue;
      const int p = py * 320 + px;
      const int gx = h(p + 1) - h(p - 1), gy = h(p + 320) - h(p - 320);
      // The slope moves the lookup: on flat ground the brightest-index corner (128, 128) is read
      // at c = r = 128, but with gx = 10 it is read at c = 138. Offsets beyond 128 fall back to
      // entry 0.
      const int ax = std::abs(c - 128 - gx), ay = std::abs(r - 128 - gy);
      const int ix = ax > 128 ? 0 : 128 - ax, iy = ay > 128 ? 0 : 128 - ay;
      out.pixels[p] = lightMap[iy * 256 + ix];
    }
  return out;
}

IndexImage ObjectPreview(const Mesh& mesh, const IndexImage& texture, const IndexImage& backdrop, int angle, int zoom) {
  IndexImage out = backdrop;
  std::vector<Vertex> screen(mesh.points.size());
  std::vector<int> depth(mesh.points.size());
  for (std::size_t i = 0; i < mesh.points.size(); ++i) {
    const auto p = Rotate(mesh.points[i], angle, angle, angle);
    const auto n = Rotate(mesh.normals[i], angle, angle, angle);
    // The scaling is integer division, truncated before the centre is added: p[0] = 7 at zoom 100
    // gives 700 / -255 = -2, so x = 158.
    screen[i] = {160.0 + p[0] * zoom / -255, 100.0 + p[1] * zoom / -255, 128.0 + n[0] * 255 / -256,
                 128.0 + n[1] * 255 / -256};
    depth[i] = p[2];
  }
  std::vector<std::size_t> order(mesh.faces.size());
  std::iota(order.begin(), order.end(), 0);
  auto key = [&](std::size_t f) {
    // Face entries count from 1, hence the - 1 here and in the drawing loop.
    return depth[mesh.faces[f][0] - 1] + depth[mesh.faces[f][1] - 1] + depth[mesh.faces[f][2] - 1];
  };
  // Faces with larger sums are drawn later and cover earlier ones; equal sums keep their mesh
  // order.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return key(a) < key(b); });
  for (std::size_t f : order) {
    const Vertex& a = screen[mesh.faces[f][0] - 1];
    const Vertex& b = screen[mesh.faces[f][1] - 1];
    const Vertex& c = screen[mesh.faces[f][2] - 1];
    if ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y) <= 0) continue;  // facing away
    FillTriangle(out, texture, a, b, c);
  }
  return out;
}

}  // namespace assetgen
