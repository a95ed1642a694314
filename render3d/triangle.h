// The textured triangle filler: each edge is walked once from top to bottom into per-row
// edge tables, then every row is filled from its left entry up to (not including) its right
// one, sampling a 256 x 256 texture with affine coordinates in 16.16 fixed point.
#pragma once

#include <cstdint>

#include "machine/machine.h"
#include "render3d/renderer.h"

namespace render3d {

// 16.16 fixed point: whole part in the high 16 bits.
using Fixed = std::int32_t;
constexpr int kFixedShift = 16;

// Fills the row-offset table: RowOffset[y] = y x 320.
void InitRenderer(Renderer& renderer);

// One edge endpoint: screen x and y, texture u and v.
struct EdgePoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t u = 0;
  std::int32_t v = 0;
};

// Records the edge P-Q into the edge tables for the rows from the upper endpoint down to
// the row above the lower one (a horizontal edge records nothing).
void ScanEdge(Renderer& renderer, EdgePoint p, EdgePoint q);

// Draws triangle a, b, c into the 320 x 200 page `dest` from the 65,536-byte `texture`.
// Screen values are expected within -16,383..16,383. Rows outside 0..199 are never touched,
// columns are clamped to 0..319, texel indices are taken modulo 65,536; the triangle's
// lowest row and each row's rightmost pixel are not drawn.
void FillTexturedTriangle(machine::Machine& m, Renderer& renderer, std::int32_t xa, std::int32_t ya, std::int32_t ua,
                          std::int32_t va, std::int32_t xb, std::int32_t yb, std::int32_t ub, std::int32_t vb,
                          std::int32_t xc, std::int32_t yc, std::int32_t uc, std::int32_t vc,
                          machine::FarPointer texture, machine::FarPointer dest);

}  // namespace render3d
