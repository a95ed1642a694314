// The triangle filler: the row table, the edge walk into edge tables and the textured row fill.
#include "render3d/triangle.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "machine/page_geometry.h"

namespace render3d {

namespace {

using machine::kPageBytes;
using machine::kPageWidth;
using machine::kTexturePageBytes;

// 32-bit arithmetic with wrap-around, as the 32-bit registers do it (no undefined overflow).
std::int32_t Add(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
std::int32_t Sub(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
std::int32_t Mul(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
Fixed ToFixed(std::int32_t whole) { return Mul(whole, 1 << kFixedShift); }
// The whole part, rounded toward minus infinity.
std::int32_t Whole(Fixed f) { return f >> kFixedShift; }
// Signed division truncating toward zero. The divisors are row counts and span widths, so
// positive; only endpoints 2^32 - 1 rows apart could wrap one to -1.
std::int32_t Div(std::int32_t a, std::int32_t b) { return b == -1 ? Sub(0, a) : a / b; }

std::uint8_t* BufferBytes(machine::Machine& m, machine::FarPointer p, std::uint32_t bytes) {
  const std::uint32_t linear = p.ToLinear();
  if (machine::Memory::BytesToEnd(linear) < bytes) {
    throw std::out_of_range("buffer runs past the end of the address space");
  }
  return m.Mem().Pointer(linear);
}

}  // namespace

void InitRenderer(Renderer& renderer) {
  for (int y = 0; y < kScreenRows; ++y) renderer.RowOffset[y] = y * kPageWidth;
}

void ScanEdge(Renderer& r, EdgePoint p, EdgePoint q) {
  if (p.y > q.y) std::swap(p, q);
  std::int32_t dy = Sub(q.y, p.y);
  if (dy == 0) dy = 1;
  const Fixed sx = Div(ToFixed(Sub(q.x, p.x)), dy);
  const Fixed su = Div(ToFixed(Sub(q.u, p.u)), dy);
  const Fixed sv = Div(ToFixed(Sub(q.v, p.v)), dy);
  // The walk steps x, u and v once per row from p.y; rows above the screen are stepped
  // over in one multiplication, which wraps exactly as the repeated additions would.
  const std::int64_t top = std::max<std::int64_t>(p.y, kClipTop);
  const std::int64_t end = std::min<std::int64_t>(q.y, kClipBottom + 1);
  if (top >= end) return;
  const auto skipped = static_cast<std::int32_t>(top - p.y);
  Fixed x = Add(ToFixed(p.x), Mul(sx, skipped));
  Fixed u = Add(ToFixed(p.u), Mul(su, skipped));
  Fixed v = Add(ToFixed(p.v), Mul(sv, skipped));
  for (auto y = static_cast<std::int32_t>(top); y < end; ++y) {
    const std::int32_t xi = Whole(x);
    if (xi < r.LeftX[y]) {
      r.LeftX[y] = xi;
      r.LeftU[y] = Whole(u);
      r.LeftV[y] = Whole(v);
    }
    if (xi > r.RightX[y]) {
      r.RightX[y] = xi;
      r.RightU[y] = Whole(u);
      r.RightV[y] = Whole(v);
    }
    x = Add(x, sx);
    u = Add(u, su);
    v = Add(v, sv);
  }
}

void FillTexturedTriangle(machine::Machine& m, Renderer& r, std::int32_t xa, std::int32_t ya, std::int32_t ua,
                          std::int32_t va, std::int32_t xb, std::int32_t yb, std::int32_t ub, std::int32_t vb,
                          std::int32_t xc, std::int32_t yc, std::int32_t uc, std::int32_t vc,
                          machine::FarPointer texture, machine::FarPointer dest) {
  const std::uint8_t* texels = BufferBytes(m, texture, kTexturePageBytes);
  std::uint8_t* page = BufferBytes(m, dest, kPageBytes);

  for (int y = kClipTop; y <= kClipBottom; ++y) {
    r.LeftX[y] = kClipRight;
    r.RightX[y] = kClipLeft;
  }
  const EdgePoint a{xa, ya, ua, va};
  const EdgePoint b{xb, yb, ub, vb};
  const EdgePoint c{xc, yc, uc, vc};
  ScanEdge(r, a, b);
  ScanEdge(r, b, c);
  ScanEdge(r, c, a);

  r.FirstRow = std::max(std::min({ya, yb, yc, kClipBottom}), kClipTop);
  r.LastRow = std::min(std::max({ya, yb, yc, kClipTop}), kClipBottom);

  std::uint64_t drawn = 0;
  for (std::int32_t y = r.FirstRow; y <= r.LastRow; ++y) {
    std::int32_t left = r.LeftX[y];
    std::int32_t right = r.RightX[y];
    const std::int32_t w = right - left;
    if (w < 0) continue;
    Fixed du = ToFixed(r.RightU[y] - r.LeftU[y]);
    Fixed dv = ToFixed(r.RightV[y] - r.LeftV[y]);
    if (w != 0) {
      du = Div(du, w);
      dv = Div(dv, w);
    }
    Fixed u = ToFixed(r.LeftU[y]);
    Fixed v = ToFixed(r.LeftV[y]);
    if (left < kClipLeft) {
      // Advanced exactly as many steps as the clipped part holds, so the visible pixels show
      // the texels they would show had the row been drawn from its real left end.
      u = Add(u, Mul(du, kClipLeft - left));
      v = Add(v, Mul(dv, kClipLeft - left));
      left = kClipLeft;
    }
    if (right > kClipRight) right = kClipRight;
    std::uint8_t* row = page + r.RowOffset[y];
    for (std::int32_t x = left; x < right; ++x) {
      const std::uint32_t t = (static_cast<std::uint32_t>(Whole(v)) << 8) + static_cast<std::uint32_t>(Whole(u));
      row[x] = texels[t & 0xFFFFu];
      u = Add(u, du);
      v = Add(v, dv);
    }
    if (right > left) drawn += static_cast<std::uint64_t>(right - left);
  }
  m.Charge(machine::CostKind::kTriangleSetup, 1);
  m.Charge(machine::CostKind::kTexel, drawn);
  const std::uint32_t linear = dest.ToLinear();
  if (linear >= machine::Vga::kScreenLinear && linear < machine::Vga::kScreenLinear + 0x10000) {
    m.Charge(machine::CostKind::kVideoByte, drawn);
  }
}

}  // namespace render3d
