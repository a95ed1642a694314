// The fading box blur: every pixel of a rectangle becomes the sum of its 3 x 3 neighbourhood
// divided by a divisor larger than nine, so each pass also darkens the page towards 0.
#pragma once

#include <cstdint>

#include "machine/machine.h"

namespace effects {

// For rows top to bottom and columns left to right, dest[p] := (sum of the nine source bytes
// around p) div divisor, with p = (y + r) x 320 + x + c. In place (source = dest) the row
// above and the left neighbour are already filtered when p is computed. Samples left and
// right of the page's edge columns come from the neighbouring rows; samples before the
// page's first byte or after its last read as 0, and writes there are skipped. The divisor
// must be 9 or more for the quotient to fit a byte (its low byte is stored); a divisor of 0
// is the run-time error for a division by zero.
void BoxBlur(machine::Machine& m, std::uint16_t x, std::uint16_t y, std::uint16_t width, std::uint16_t height,
             machine::FarPointer source, machine::FarPointer dest, std::uint8_t divisor);

}  // namespace effects
