// Pasting the strip sprites under a page: the strip tables, the clip and the colour-0 test.
#include "effects/strips.h"

#include <algorithm>
#include <array>
#include <span>

#include "effects/pages.h"

namespace effects {

namespace {

struct Strip {
  std::int32_t firstRow;
  std::int32_t rows;
};

// First source row and row count of each strip; strip n is entry n - 1. The five logo strips
// tile rows 0..197; the pair sheets leave rows 46..49 and 96..199 out of every strip.
constexpr std::array<Strip, 5> kLogoStrips{{{0, 41}, {41, 36}, {77, 43}, {120, 39}, {159, 39}}};
constexpr std::array<Strip, 2> kPairStrips{{{0, 46}, {50, 46}}};

// Rows 0 and 1 of the destination are never written by the strip family.
constexpr std::int32_t kTopRow = 2;

void PasteUnderneath(machine::Machine& m, std::span<const Strip> table, machine::FarPointer sheet, std::uint8_t strip,
                     std::int16_t x, std::int16_t y, machine::FarPointer dest) {
  if (strip < 1 || strip > table.size()) return;
  const Strip& s = table[strip - 1];
  const std::uint8_t* source = BufferBytes(m, sheet, kPageBytes);
  std::uint8_t* page = BufferBytes(m, dest, kPageBytes);

  // The per-pixel clip of each destination row and column, done once per row as a column
  // range: the sums are 32-bit, so positions far off the page never wrap back onto it.
  const std::int32_t firstColumn = std::max<std::int32_t>(0, -x);
  const std::int32_t endColumn = std::min<std::int32_t>(kPageWidth, kPageWidth - x);
  std::uint64_t tested = 0;
  std::uint64_t written = 0;
  for (std::int32_t w = 0; w < s.rows; ++w) {
    const std::int32_t dy = y + w;
    if (dy < kTopRow || dy > kPageHeight - 1 || firstColumn >= endColumn) continue;
    const std::uint8_t* from = source + (s.firstRow + w) * kPageWidth;
    std::uint8_t* row = page + dy * kPageWidth;
    for (std::int32_t i = firstColumn; i < endColumn; ++i) {
      // Underneath: a pixel already drawn stays; the source byte is copied even when 0.
      std::uint8_t& to = row[x + i];
      if (to == 0) {
        to = from[i];
        ++written;
      }
    }
    tested += static_cast<std::uint64_t>(endColumn - firstColumn);
  }
  m.Charge(machine::CostKind::kPixelSimple, tested);
  ChargeScreenWrites(m, dest, written);
}

}  // namespace

void DrawLogoStrip(machine::Machine& m, machine::FarPointer sheet, std::uint8_t strip, std::int16_t x, std::int16_t y,
                   machine::FarPointer dest) {
  PasteUnderneath(m, kLogoStrips, sheet, strip, x, y, dest);
}

void DrawPairStripA(machine::Machine& m, machine::FarPointer sheet, std::uint8_t strip, std::int16_t x, std::int16_t y,
                    machine::FarPointer dest) {
  PasteUnderneath(m, kPairStrips, sheet, strip, x, y, dest);
}

void DrawPairStripB(machine::Machine& m, machine::FarPointer sheet, std::uint8_t strip, std::int16_t x, std::int16_t y,
                    machine::FarPointer dest) {
  PasteUnderneath(m, kPairStrips, sheet, strip, x, y, dest);
}

}  // namespace effects
