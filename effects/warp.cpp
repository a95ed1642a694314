// The warp's per-pixel look-up through the two coordinate tables, with its scroll offsets.
#include "effects/warp.h"

#include "effects/pages.h"

namespace effects {

void WarpByTables(machine::Machine& m, machine::FarPointer columnTable, machine::FarPointer rowTable,
                  machine::FarPointer texture, machine::FarPointer dest, std::uint16_t stride, std::uint8_t du,
                  std::uint8_t dv) {
  const std::uint8_t* columns = BufferBytes(m, columnTable, kPageBytes);
  const std::uint8_t* rows = BufferBytes(m, rowTable, kPageBytes);
  const std::uint8_t* texels = BufferBytes(m, texture, kTexturePageBytes);
  std::uint8_t* to = BufferBytes(m, dest, kPageBytes);
  for (std::uint32_t k = 0; k < kPageBytes; ++k) {
    const auto u = static_cast<std::uint8_t>(columns[k] + du);
    const auto v = static_cast<std::uint8_t>(rows[k] + dv);
    const auto t = static_cast<std::uint16_t>(v * stride + u);
    to[k] = texels[t];
  }
  m.Charge(machine::CostKind::kPixelTable, kPageBytes);
  ChargeScreenWrites(m, dest, kPageBytes);
}

}  // namespace effects
