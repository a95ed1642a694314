// The default cost table: a 486DX2-66 (33 MHz bus, 8 KB on-chip cache) with a local-bus VGA.
// Each entry is the cycles of the routine's inner loop at 66 MHz (15.15 ns per cycle), or a
// bus rate; the comment beside it says which.
#include "machine/cost.h"

namespace machine {

namespace {
constexpr double kCycle = 1000.0 / 66.0;  // ns per core cycle

void Set(CostTable& table, CostKind kind, double nanoseconds) {
  table.nanosecondsPerUnit[static_cast<std::size_t>(kind)] = nanoseconds;
}
}  // namespace

CostTable CostTable::Default486Dx2() {
  CostTable t;
  // REP MOVSD/STOSD in memory: about 40 MB/s through the 33 MHz bus and the write buffers.
  Set(t, CostKind::kMemoryByte, 25.0);
  // Local-bus VGA writes: about 40 MB/s, so a 64,000-byte page to the screen takes 1.6 ms.
  Set(t, CostKind::kVideoByte, 25.0);
  // Load, a compare or an add, store, loop: about 6 cycles.
  Set(t, CostKind::kPixelSimple, 6 * kCycle);
  // Two or three table loads with their address arithmetic, a store, the loop: about 14
  // cycles, with the tables' cache misses.
  Set(t, CostKind::kPixelTable, 14 * kCycle);
  // Nine byte loads and adds, a 16-bit DIV (24 cycles), store: about 45 cycles.
  Set(t, CostKind::kPixelBlur, 45 * kCycle);
  // 16.16 steps of u and v, texel fetch, store: about 9 cycles.
  Set(t, CostKind::kTexel, 9 * kCycle);
  // Sorting three vertices, edge slopes with IDIVs (about 45 cycles each), span bounds.
  Set(t, CostKind::kTriangleSetup, 400 * kCycle);
  // Nine IMULs (13 cycles each), adds, shifts and the projection's two IDIVs.
  Set(t, CostKind::kVertexTransform, 220 * kCycle);
  // A compare and a swap of a depth key and its index.
  Set(t, CostKind::kSortElement, 25 * kCycle);
  // FMUL 16, FADD 10, FLD/FST 4: about 16 cycles on average.
  Set(t, CostKind::kFloatOp, 16 * kCycle);
  // The 486 runs about 1.3 cycles per simple instruction.
  Set(t, CostKind::kInstruction, 1.3 * kCycle);
  return t;
}

}  // namespace machine
