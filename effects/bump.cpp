// The light spot's square: each pixel's slopes, the shifted light-map look-up, the clip.
#include "effects/bump.h"

#include <algorithm>
#include <cstdlib>

#include "effects/pages.h"

namespace effects {

namespace {

// A height, with the bytes one before and one after the page (read by the top-left and
// bottom-right pixels' slopes) and the rows above and below it taken as 0.
std::int32_t HeightAt(const std::uint8_t* heights, std::int32_t q) {
  return (q < 0 || q >= static_cast<std::int32_t>(kPageBytes)) ? 0 : heights[q];
}

// How far a slope-shifted offset lies from the spot's centre, folded into 0..half: 0 outside.
std::int32_t Falloff(std::int32_t offset, std::int32_t slope, std::int32_t half) {
  const std::int32_t a = std::abs(offset - slope);
  return a > half ? 0 : half - a;
}

}  // namespace

// For square row r and column c on the page, at p = (y + r) x 320 + x + c:
//   gx = h(p + 1) - h(p - 1), gy = h(p + 320) - h(p - 320)  (neighbours wrap across rows)
//   ix = falloff(c - half, gx), iy = falloff(r - half, gy)
//   dest[p] += lightMap[iy x size + ix]
// A flat field gives the map's quarter around (half, half) mirrored into four quadrants.
void BumpLight(machine::Machine& m, std::int16_t x, std::int16_t y, machine::FarPointer heightField,
               machine::FarPointer lightMap, machine::FarPointer dest, std::uint16_t size) {
  const std::uint8_t* heights = BufferBytes(m, heightField, kPageBytes);
  const std::uint8_t* light = BufferBytes(m, lightMap, 0x10000);
  std::uint8_t* page = BufferBytes(m, dest, kPageBytes);
  const std::int32_t half = size / 2;

  // The clip test comes first, so the off-page part of the square costs only the test:
  // the on-page rows and columns are found once, as ranges.
  const std::int32_t firstRow = std::max<std::int32_t>(0, -y);
  const std::int32_t endRow = std::min<std::int32_t>(size, kPageHeight - y);
  const std::int32_t firstColumn = std::max<std::int32_t>(0, -x);
  const std::int32_t endColumn = std::min<std::int32_t>(size, kPageWidth - x);
  std::uint64_t lit = 0;
  for (std::int32_t r = firstRow; r < endRow && firstColumn < endColumn; ++r) {
    const std::int32_t py = y + r;
    const std::int32_t ly = r - half;
    const bool inner = py > 0 && py < kPageHeight - 1;  // all four neighbours on the page
    for (std::int32_t c = firstColumn; c < endColumn; ++c) {
      const std::int32_t p = py * kPageWidth + x + c;
      std::int32_t gx;
      std::int32_t gy;
      if (inner) {
        gx = heights[p + 1] - heights[p - 1];
        gy = heights[p + kPageWidth] - heights[p - kPageWidth];
      } else {
        gx = HeightAt(heights, p + 1) - HeightAt(heights, p - 1);
        gy = HeightAt(heights, p + kPageWidth) - HeightAt(heights, p - kPageWidth);
      }
      const std::int32_t ix = Falloff(c - half, gx, half);
      const std::int32_t iy = Falloff(ly, gy, half);
      const auto index = static_cast<std::uint16_t>(iy * size + ix);  // a 16-bit offset
      page[p] = static_cast<std::uint8_t>(page[p] + light[index]);
    }
    lit += static_cast<std::uint64_t>(endColumn - firstColumn);
  }
  const std::uint64_t square = std::uint64_t{size} * size;
  m.Charge(machine::CostKind::kPixelTable, lit);
  m.Charge(machine::CostKind::kInstruction, square - lit);
  ChargeScreenWrites(m, dest, lit);
}

}  // namespace effects
