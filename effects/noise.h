// The noise layer of the opening scene and the checkerboard merge that shows two pages at
// once without colour arithmetic: every other pixel from each, the pattern shifting by one
// pixel from row to row.
#pragma once

#include <cstdint>

#include "machine/machine.h"

namespace effects {

// Adds `amount` to every byte of NoisePage (the timeline's page, passed as `noisePage`),
// modulo 256, so each index cycles through the palette.
void BrightenNoise(machine::Machine& m, machine::FarPointer noisePage, std::uint8_t amount);

// Shifts every byte of NoisePage right by one bit; eight calls take any page to 0.
void HalveNoise(machine::Machine& m, machine::FarPointer noisePage);

// dest(x, y) := first(x, y) where x + y is even, second(x, y) where it is odd, for all
// 64,000 pixels. The sources are not changed; the same page twice is a plain copy.
void CheckerMerge(machine::Machine& m, machine::FarPointer dest, machine::FarPointer first, machine::FarPointer second);

}  // namespace effects
