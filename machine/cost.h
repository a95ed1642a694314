// The cost table: virtual time charged for main-flow work, per unit of work. The default
// models a 486DX2-66 with a local-bus VGA card; a speed setting scales every entry.
#pragma once

#include <array>
#include <cstdint>

#include "machine/types.h"

namespace machine {

enum class CostKind : std::uint8_t {
  kMemoryByte,       // a byte moved or cleared in conventional memory with 32-bit string moves
  kVideoByte,        // a byte written to VGA memory over the local bus
  kPixelSimple,      // a per-pixel loop of a few instructions (merge, strips, brighten)
  kPixelTable,       // a per-pixel loop with table lookups (warp, bump light)
  kPixelBlur,        // one pixel of the box blur (nine reads and a divide)
  kTexel,            // one textured span pixel of the triangle filler
  kTriangleSetup,    // edge tables and set-up of one triangle
  kVertexTransform,  // rotation and projection of one point
  kSortElement,      // one element of the depth sort (per element, n log n charged by caller)
  kFloatOp,          // one coprocessor operation
  kInstruction,      // a generic instruction
  kCount
};

struct CostTable {
  // Nanoseconds per unit, indexed by CostKind.
  std::array<double, static_cast<std::size_t>(CostKind::kCount)> nanosecondsPerUnit{};
  static CostTable Default486Dx2();
  double Of(CostKind kind) const { return nanosecondsPerUnit[static_cast<std::size_t>(kind)]; }
};

}  // namespace machine
