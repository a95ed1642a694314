// The table warp: every screen pixel shows the texel that two precomputed tables name for it,
// shifted by two scrolling offsets with wrap-around at 256, so the texture flows through a
// fixed mapping.
#pragma once

#include <cstdint>

#include "machine/machine.h"

namespace effects {

// For k = 0..63,999: dest[k] := texture[((rowTable[k] + dv) mod 256 x stride +
// (columnTable[k] + du) mod 256) mod 65,536]. The tables hold 64,000 bytes, the texture
// page 65,536.
void WarpByTables(machine::Machine& m, machine::FarPointer columnTable, machine::FarPointer rowTable,
                  machine::FarPointer texture, machine::FarPointer dest, std::uint16_t stride, std::uint8_t du,
                  std::uint8_t dv);

}  // namespace effects
