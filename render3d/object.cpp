// The object pipeline: the image check, transform, environment map, depth sort and drawing.
#include "render3d/object.h"

#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>

#include "render3d/triangle.h"

namespace render3d {

namespace {

// Where the parts of an image with n points and f faces begin.
struct ImageLayout {
  std::uint32_t points;
  std::uint32_t faces;
  std::uint32_t Position(std::uint32_t i) const { return 4 + 6 * (i - 1); }
  std::uint32_t NormalX(std::uint32_t i) const { return 4 + 6 * points + 2 * (i - 1); }
  std::uint32_t NormalY(std::uint32_t i) const { return 4 + 8 * points + 2 * (i - 1); }
  std::uint32_t NormalZ(std::uint32_t i) const { return 4 + 10 * points + 2 * (i - 1); }
  std::uint32_t First(std::uint32_t k) const { return 4 + 12 * points + 2 * (k - 1); }
  std::uint32_t Second(std::uint32_t k) const { return 4 + 12 * points + 2 * faces + 2 * (k - 1); }
  std::uint32_t Third(std::uint32_t k) const { return 4 + 12 * points + 4 * faces + 2 * (k - 1); }
};

class ImageReader {
 public:
  ImageReader(const machine::Memory& mem, machine::FarPointer image) : mem_(mem), base_(image.ToLinear()) {}
  std::uint16_t Word(std::uint32_t offset) const { return mem_.Read16(base_ + offset); }
  std::int16_t Signed(std::uint32_t offset) const { return static_cast<std::int16_t>(Word(offset)); }

 private:
  const machine::Memory& mem_;
  std::uint32_t base_;
};

// Cost of the per-face integer work around the sort: the summed key, and the winding test.
constexpr std::uint64_t kKeyInstructions = 4;
constexpr std::uint64_t kWindingInstructions = 10;

void Sort(Renderer& r, int l, int right, std::uint64_t& comparisons) {
  int i = l;
  int j = right;
  const std::int16_t pivot = r.FaceKey[(l + right) / 2];
  do {
    while (++comparisons, r.FaceKey[i] < pivot) ++i;
    while (++comparisons, pivot < r.FaceKey[j]) --j;
    if (i <= j) {
      std::swap(r.FaceKey[i], r.FaceKey[j]);
      std::swap(r.FaceOrder[i], r.FaceOrder[j]);
      ++i;
      --j;
    }
  } while (i <= j);
  if (l < j) Sort(r, l, j, comparisons);
  if (i < right) Sort(r, i, right, comparisons);
}

}  // namespace

std::optional<std::string> ObjectImageProblem(std::span<const std::uint8_t> image) {
  const auto word = [&image](std::uint32_t offset) {
    return static_cast<std::uint16_t>(image[offset] | (image[offset + 1] << 8));
  };
  const auto imageBytes = static_cast<std::uint32_t>(image.size());
  char reason[128];
  if (imageBytes < 4) return "shorter than its counts";
  const std::uint16_t n = word(0);
  const std::uint16_t f = word(2);
  if (n == 0 || n > kMaxPoints) {
    std::snprintf(reason, sizeof reason, "%u points, not 1..%d", unsigned{n}, kMaxPoints);
    return reason;
  }
  if (f > kMaxFaces) {
    std::snprintf(reason, sizeof reason, "%u triangles, more than %d", unsigned{f}, kMaxFaces);
    return reason;
  }
  if (imageBytes < ObjectImageBytes(n, f)) {
    std::snprintf(reason, sizeof reason, "%u bytes, and %u points with %u triangles need %u", unsigned{imageBytes},
                  unsigned{n}, unsigned{f}, unsigned{ObjectImageBytes(n, f)});
    return reason;
  }
  const ImageLayout layout{n, f};
  for (std::uint32_t k = 1; k <= f; ++k) {
    for (std::uint32_t offset : {layout.First(k), layout.Second(k), layout.Third(k)}) {
      const std::uint16_t vertex = word(offset);
      if (vertex == 0 || vertex > n) {
        std::snprintf(reason, sizeof reason, "triangle %u names vertex %u, not 1..%u", unsigned{k}, unsigned{vertex},
                      unsigned{n});
        return reason;
      }
    }
  }
  return std::nullopt;
}

void CheckObjectImage(machine::Machine& m, machine::FarPointer object, std::uint32_t imageBytes,
                      std::string_view fileName) {
  if (const auto problem = ObjectImageProblem(m.Mem().Bytes(object.ToLinear(), imageBytes))) {
    m.Rtl().RunError(machine::Runtime::kDiskReadError, "CheckObjectImage(" + std::string(fileName) + "): " + *problem);
  }
}

void TransformVertices(machine::Machine& m, const Trig& trig, machine::FarPointer object, machine::FarPointer work,
                       std::int16_t centreX, std::int16_t centreY, std::int16_t angleA, std::int16_t angleB,
                       std::int16_t angleC, std::int16_t zoom) {
  machine::Memory& mem = m.Mem();
  const ImageReader image(mem, object);
  const std::uint16_t n = image.Word(0);
  const ImageLayout layout{n, image.Word(2)};
  const std::uint32_t out = work.ToLinear();
  for (std::uint32_t i = 1; i <= n; ++i) {
    const std::uint32_t at = layout.Position(i);
    const RotatedPoint p =
        Rotate(trig, image.Signed(at), image.Signed(at + 2), image.Signed(at + 4), angleA, angleB, angleC);
    const auto sx = static_cast<std::int16_t>(centreX + std::int32_t{p.x} * zoom / -255);
    const auto sy = static_cast<std::int16_t>(centreY + std::int32_t{p.y} * zoom / -255);
    mem.Write16(out + 6 * (i - 1), static_cast<std::uint16_t>(sx));
    mem.Write16(out + 6 * (i - 1) + 2, static_cast<std::uint16_t>(sy));
    mem.Write16(out + 6 * (i - 1) + 4, static_cast<std::uint16_t>(p.z));
  }
  m.Charge(machine::CostKind::kVertexTransform, n);
}

void MapNormals(machine::Machine& m, const Trig& trig, Renderer& r, std::int16_t angleA, std::int16_t angleB,
                std::int16_t angleC) {
  for (std::uint32_t i = 1; i <= r.PointCount; ++i) {
    std::int16_t sx;
    std::int16_t sy;
    std::int16_t sz;
    RotateProject(m, trig, r.NormalX[i], r.NormalY[i], r.NormalZ[i], 0, 0, angleA, angleB, angleC, 255, sx, sy, sz);
    r.TextureU[i] = static_cast<std::int16_t>(sx + 128);
    r.TextureV[i] = static_cast<std::int16_t>(sy + 128);
  }
}

void SortFaces(machine::Machine& m, Renderer& r) {
  if (r.FaceCount > kMaxFaces) throw std::logic_error("SortFaces: more faces than the arrays hold");
  std::uint64_t comparisons = 0;
  // Sorting a single entry (or none) changes nothing; the recursion starts at 1..F.
  if (r.FaceCount >= 1) Sort(r, 1, r.FaceCount, comparisons);
  m.Charge(machine::CostKind::kSortElement, comparisons);
}

void RenderObject(machine::Machine& m, const Trig& trig, Renderer& r, machine::FarPointer object,
                  machine::FarPointer texture, std::int16_t centreX, std::int16_t centreY, std::int16_t angleA,
                  std::int16_t angleB, std::int16_t angleC, std::int16_t zoom, machine::FarPointer dest) {
  machine::Memory& mem = m.Mem();
  const ImageReader image(mem, object);
  const std::uint16_t n = image.Word(0);
  const std::uint16_t f = image.Word(2);
  // The image is trusted in the show because CheckObjectImage ran on it; the arrays here
  // must still never be indexed past their ends.
  if (n > kMaxPoints || f > kMaxFaces) throw std::invalid_argument("RenderObject: an unchecked object image");
  r.PointCount = n;
  r.FaceCount = f;
  const ImageLayout layout{n, f};
  for (std::uint32_t i = 1; i <= n; ++i) {
    r.NormalX[i] = image.Signed(layout.NormalX(i));
    r.NormalY[i] = image.Signed(layout.NormalY(i));
    r.NormalZ[i] = image.Signed(layout.NormalZ(i));
  }
  for (std::uint32_t k = 1; k <= f; ++k) {
    r.FaceFirst[k] = image.Word(layout.First(k));
    r.FaceSecond[k] = image.Word(layout.Second(k));
    r.FaceThird[k] = image.Word(layout.Third(k));
    for (std::uint16_t vertex : {r.FaceFirst[k], r.FaceSecond[k], r.FaceThird[k]}) {
      if (vertex == 0 || vertex > n) throw std::invalid_argument("RenderObject: an unchecked object image");
    }
  }
  m.Charge(machine::CostKind::kMemoryByte, 6u * n + 6u * f);

  const std::uint32_t workBytes = 6u * n;
  const machine::FarPointer work = m.Rtl().GetMem(workBytes, "RenderObject");
  const std::uint32_t projected = work.ToLinear();
  auto screenX = [&](std::uint16_t v) { return static_cast<std::int16_t>(mem.Read16(projected + 6 * (v - 1))); };
  auto screenY = [&](std::uint16_t v) { return static_cast<std::int16_t>(mem.Read16(projected + 6 * (v - 1) + 2)); };
  auto depth = [&](std::uint16_t v) { return static_cast<std::int16_t>(mem.Read16(projected + 6 * (v - 1) + 4)); };

  TransformVertices(m, trig, object, work, centreX, centreY, angleA, angleB, angleC, zoom);
  MapNormals(m, trig, r, angleA, angleB, angleC);

  for (std::uint32_t k = 1; k <= f; ++k) {
    r.FaceKey[k] = static_cast<std::int16_t>(depth(r.FaceFirst[k]) + depth(r.FaceSecond[k]) + depth(r.FaceThird[k]));
    r.FaceOrder[k] = static_cast<std::int16_t>(k);
  }
  m.Charge(machine::CostKind::kInstruction, kKeyInstructions * f);
  SortFaces(m, r);

  // Smaller keys first: a larger summed depth is nearer and is painted over what is behind.
  for (std::uint32_t k = 1; k <= f; ++k) {
    const auto face = static_cast<std::uint16_t>(r.FaceOrder[k]);
    const std::uint16_t a = r.FaceFirst[face];
    const std::uint16_t b = r.FaceSecond[face];
    const std::uint16_t c = r.FaceThird[face];
    const std::int32_t xa = screenX(a), ya = screenY(a);
    const std::int32_t xb = screenX(b), yb = screenY(b);
    const std::int32_t xc = screenX(c), yc = screenY(c);
    // The winding, in 32-bit arithmetic with wrap-around: positive is clockwise on the
    // screen (y grows downward), which is a face turned towards the viewer.
    const std::uint32_t lhs = static_cast<std::uint32_t>(xb - xa) * static_cast<std::uint32_t>(yc - ya);
    const std::uint32_t rhs = static_cast<std::uint32_t>(xc - xa) * static_cast<std::uint32_t>(yb - ya);
    const auto area = static_cast<std::int32_t>(lhs - rhs);
    if (area <= 0) continue;
    FillTexturedTriangle(m, r, xa, ya, r.TextureU[a], r.TextureV[a], xb, yb, r.TextureU[b], r.TextureV[b], xc, yc,
                         r.TextureU[c], r.TextureV[c], texture, dest);
  }
  m.Charge(machine::CostKind::kInstruction, kWindingInstructions * f);

  m.Rtl().FreeMem(work, workBytes);
}

}  // namespace render3d
