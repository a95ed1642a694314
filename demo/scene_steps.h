// Frame steps of the later scenes that stand on their own: the scrolled frame of scene 8 and
// its colour pulse.
#pragma once

#include <cstdint>

#include "machine/machine.h"

namespace demo {

constexpr std::uint16_t kScrollRows = 199;  // picture rows 0..198 cycle; row 199 never shows

// Frame row r (0..198) := picture row (r + scrollRow) mod 199, moved `jitter` pixels to the
// left, the last `jitter` pixels of a row coming from the start of the next picture row; two
// copies, so the picture needs `jitter` bytes past its 64,000 (the 64,030-byte page) and frame
// row 199 is not kept up to date. scrollRow 0..199 (199 shows the same as 0), jitter 0..14.
void ComposeScrollFrame(machine::Machine& m, machine::FarPointer picture, machine::FarPointer frame,
                        std::uint16_t scrollRow, std::uint16_t jitter);

// 0, 1, ..., 199, then 1, 2, ...: since 199 and 0 show the same, the scroll moves evenly.
constexpr std::uint16_t NextScrollRow(std::uint16_t scrollRow) {
  return scrollRow + 1 > 199 ? 1 : static_cast<std::uint16_t>(scrollRow + 1);
}

// The grey of colour 42 in scene 8: white only while channel 2's level is 63 or 64.
constexpr std::uint8_t PulseGrey(std::uint8_t level) { return static_cast<std::uint8_t>(level / 63 * 63); }

}  // namespace demo
