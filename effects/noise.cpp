// The noise page's brighten and halve steps, and the checkerboard merge of two pages.
#include "effects/noise.h"

#include <utility>

#include "effects/pages.h"

namespace effects {

void BrightenNoise(machine::Machine& m, machine::FarPointer noisePage, std::uint8_t amount) {
  std::uint8_t* page = BufferBytes(m, noisePage, kPageBytes);
  for (std::uint32_t k = 0; k < kPageBytes; ++k) page[k] = static_cast<std::uint8_t>(page[k] + amount);
  m.Charge(machine::CostKind::kPixelSimple, kPageBytes);
}

void HalveNoise(machine::Machine& m, machine::FarPointer noisePage) {
  std::uint8_t* page = BufferBytes(m, noisePage, kPageBytes);
  for (std::uint32_t k = 0; k < kPageBytes; ++k) page[k] = static_cast<std::uint8_t>(page[k] >> 1);
  m.Charge(machine::CostKind::kPixelSimple, kPageBytes);
}

void CheckerMerge(machine::Machine& m, machine::FarPointer dest, machine::FarPointer first,
                  machine::FarPointer second) {
  std::uint8_t* to = BufferBytes(m, dest, kPageBytes);
  const std::uint8_t* even = BufferBytes(m, first, kPageBytes);
  const std::uint8_t* odd = BufferBytes(m, second, kPageBytes);
  // Two pixels a step: the even column from the page of the even squares, the odd column
  // from the other; after each row the two pages swap roles.
  for (std::int32_t y = 0; y < kPageHeight; ++y) {
    const std::int32_t row = y * kPageWidth;
    for (std::int32_t x = 0; x < kPageWidth; x += 2) {
      to[row + x] = even[row + x];
      to[row + x + 1] = odd[row + x + 1];
    }
    std::swap(even, odd);
  }
  m.Charge(machine::CostKind::kPixelSimple, kPageBytes);
  ChargeScreenWrites(m, dest, kPageBytes);
}

}  // namespace effects
