// The blur's 3 x 3 sum over the rectangle, in place or from a source page, and its cost.
#include "effects/blur.h"

#include <array>

#include "effects/pages.h"

namespace effects {

namespace {

constexpr int kDivisionByZero = 200;
constexpr std::uint32_t kLargestSum = 9 * 255;

std::uint32_t SampleAt(const std::uint8_t* page, std::int32_t q) {
  return (q < 0 || q >= static_cast<std::int32_t>(kPageBytes)) ? 0 : page[q];
}

}  // namespace

void BoxBlur(machine::Machine& m, std::uint16_t x, std::uint16_t y, std::uint16_t width, std::uint16_t height,
             machine::FarPointer source, machine::FarPointer dest, std::uint8_t divisor) {
  if (divisor == 0) m.Rtl().RunError(kDivisionByZero, "BoxBlur");
  // The two pages may be one: every sample is read from memory at the moment its pixel is
  // computed, so the order of the walk is part of the result.
  const std::uint8_t* from = BufferBytes(m, source, kPageBytes);
  std::uint8_t* to = BufferBytes(m, dest, kPageBytes);
  // Every sum divided once, up front: a look-up per pixel instead of a division.
  std::array<std::uint8_t, kLargestSum + 1> quotient;
  for (std::uint32_t s = 0; s <= kLargestSum; ++s) quotient[s] = static_cast<std::uint8_t>(s / divisor);
  constexpr std::int32_t kLast = static_cast<std::int32_t>(kPageBytes) - 1;
  for (std::int32_t r = 0; r < height; ++r) {
    for (std::int32_t c = 0; c < width; ++c) {
      const std::int32_t p = (y + r) * kPageWidth + x + c;
      std::uint32_t s;
      if (p - kPageWidth - 1 >= 0 && p + kPageWidth + 1 <= kLast) {
        const std::uint8_t* above = from + p - kPageWidth;
        const std::uint8_t* here = from + p;
        const std::uint8_t* below = from + p + kPageWidth;
        s = above[-1] + above[0] + above[1] + here[-1] + here[0] + here[1] + below[-1] + below[0] + below[1];
      } else {
        s = 0;
        for (std::int32_t d :
             {-kPageWidth - 1, -kPageWidth, -kPageWidth + 1, -1, 0, 1, kPageWidth - 1, kPageWidth, kPageWidth + 1}) {
          s += SampleAt(from, p + d);
        }
      }
      if (p <= kLast) to[p] = quotient[s];
    }
  }
  const std::uint64_t pixels = std::uint64_t{width} * height;
  m.Charge(machine::CostKind::kPixelBlur, pixels);
  ChargeScreenWrites(m, dest, pixels);
}

}  // namespace effects
