// The bump-mapped light spot: inside a size x size square, each pixel's local slope of a
// height field shifts the look-up into a light map, so surfaces facing the spot light up.
#pragma once

#include <cstdint>

#include "machine/machine.h"

namespace effects {

// Adds, modulo 256, to every on-page pixel of the square whose top-left corner is (x, y)
// the light-map value its slope selects (see bump.cpp). The height field and dest are
// 320 x 200 pages; the light map is addressed as row x size + column (rows and columns
// 0..size/2 are read). Heights beyond the page's first and last byte read as 0.
void BumpLight(machine::Machine& m, std::int16_t x, std::int16_t y, machine::FarPointer heightField,
               machine::FarPointer lightMap, machine::FarPointer dest, std::uint16_t size);

}  // namespace effects
