// The knot and the torus as meshes, and the object file format they are written in.
#include "assetgen/objects.h"

#include <cmath>

namespace assetgen {
namespace {

constexpr double kPi = 3.14159265358979323846;

struct Vec {
  double x = 0, y = 0, z = 0;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec operator*(Vec a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec Cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vec Normalised(Vec a) { return a * (1.0 / std::sqrt(Dot(a, a))); }

std::array<int, 3> Rounded(Vec v) {
  return {static_cast<int>(std::lround(v.x)), static_cast<int>(std::lround(v.y)), static_cast<int>(std::lround(v.z))};
}

// A grid of rings x sides points closed in both directions, as triangles wound so that
// (b - a) x (c - a) points the way the vertex normals do.
void Stitch(Mesh& mesh, int rings, int sides, const std::vector<Vec>& pos, const std::vector<Vec>& nrm) {
  for (std::size_t k = 0; k < pos.size(); ++k) {
    mesh.points.push_back(Rounded(pos[k]));
    mesh.normals.push_back(Rounded(nrm[k] * 128.0));
  }
  auto id = [&](int i, int j) { return ((i % rings) * sides + (j % sides)); };
  auto add = [&](int a, int b, int c) {
    const Vec facing = Cross(pos[b] - pos[a], pos[c] - pos[a]);
    const Vec outward = nrm[a] + nrm[b] + nrm[c];
    if (Dot(facing, outward) < 0) std::swap(b, c);
    mesh.faces.push_back({a + 1, b + 1, c + 1});
  };
  for (int i = 0; i < rings; ++i)
    for (int j = 0; j < sides; ++j) {
      add(id(i, j), id(i + 1, j), id(i, j + 1));
      add(id(i + 1, j), id(i + 1, j + 1), id(i, j + 1));
    }
}

Vec KnotCurve(double t, double scale) {
  const double r = 2 + std::cos(3 * t);
  return Vec{r * std::cos(2 * t), r * std::sin(2 * t), std::sin(3 * t)} * scale;
}

}  // namespace

Mesh MakeKnot() {
  constexpr int kRings = 105, kSides = 10;
  constexpr double kScale = 125, kTube = 56;
  // Frames carried along the curve without twisting (parallel transport), then the small
  // twist left over where the loop closes is spread evenly over it.
  std::vector<Vec> centre(kRings), tangent(kRings), normal(kRings);
  for (int i = 0; i < kRings; ++i) {
    const double t = 2 * kPi * i / kRings;
    centre[i] = KnotCurve(t, kScale);
    tangent[i] = Normalised(KnotCurve(t + 1e-4, kScale) - KnotCurve(t - 1e-4, kScale));
  }
  normal[0] = Normalised(Cross(tangent[0], Vec{0, 0, 1}));
  for (int i = 1; i <= kRings; ++i) {
    const Vec t = tangent[i % kRings];
    const Vec prev = normal[i - 1];
    const Vec n = Normalised(prev - t * Dot(prev, t));
    if (i < kRings) normal[i] = n;
    else {
      // The transported frame after a full loop, against the frame we started with.
      const Vec b0 = Cross(tangent[0], normal[0]);
      const double twist = std::atan2(Dot(n, b0), Dot(n, normal[0]));
      for (int k = 0; k < kRings; ++k) {
        const double a = -twist * k / kRings;
        const Vec b = Cross(tangent[k], normal[k]);
        normal[k] = normal[k] * std::cos(a) + b * std::sin(a);
      }
    }
  }
  std::vector<Vec> pos, nrm;
  for (int i = 0; i < kRings; ++i) {
    const Vec b = Cross(tangent[i], normal[i]);
    for (int j = 0; j < kSides; ++j) {
      const double phi = 2 * kPi * j / kSides;
      const Vec out = normal[i] * std::cos(phi) + b * std::sin(phi);
      pos.push_back(centre[i] + out * kTube);
      nrm.push_back(out);
    }
  }
  Mesh mesh;
  Stitch(mesh, kRings, kSides, pos, nrm);
  return mesh;
}

Mesh MakeTorus() {
  constexpr int kRings = 20, kSides = 17;
  constexpr double kMajor = 760, kMinor = 340;
  std::vector<Vec> pos, nrm;
  for (int i = 0; i < kRings; ++i) {
    const double theta = 2 * kPi * i / kRings;
    for (int j = 0; j < kSides; ++j) {
      const double phi = 2 * kPi * j / kSides;
      const Vec out{std::cos(phi) * std::cos(theta), std::cos(phi) * std::sin(theta), std::sin(phi)};
      pos.push_back(Vec{std::cos(theta) * kMajor, std::sin(theta) * kMajor, 0} + out * kMinor);
      nrm.push_back(out);
    }
  }
  Mesh mesh;
  Stitch(mesh, kRings, kSides, pos, nrm);
  return mesh;
}

Bytes ObjectFile(const Mesh& mesh) {
  ByteWriter w;
  w.U16(static_cast<unsigned>(mesh.points.size()));
  w.U16(static_cast<unsigned>(mesh.faces.size()));
  for (const auto& p : mesh.points)
    for (int c : p) w.S16(c);
  for (int axis = 0; axis < 3; ++axis)
    for (const auto& n : mesh.normals) w.S16(n[axis]);
  for (int corner = 0; corner < 3; ++corner)
    for (const auto& f : mesh.faces) w.U16(static_cast<unsigned>(f[corner]));
  return w.Take();
}

}  // namespace assetgen
