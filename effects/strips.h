// The strip sprites of the opening scene: 320-pixel-wide horizontal bands cut from a picture
// sheet and pasted underneath what a page already holds (only bytes still at colour 0 are
// written), clipped to columns 0..319 and rows 2..199.
#pragma once

#include <cstdint>

#include "machine/machine.h"

namespace effects {

// Each member reads one fixed sheet of the timeline, passed as `sheet`: DrawLogoStrip and
// DrawPairStripB read LogoPage, DrawPairStripA reads OverlayPage. `strip` outside the
// member's table (1..5, or 1..2 for the pair sheets) draws nothing.
void DrawLogoStrip(machine::Machine& m, machine::FarPointer sheet, std::uint8_t strip, std::int16_t x, std::int16_t y,
                   machine::FarPointer dest);
void DrawPairStripA(machine::Machine& m, machine::FarPointer sheet, std::uint8_t strip, std::int16_t x, std::int16_t y,
                    machine::FarPointer dest);
void DrawPairStripB(machine::Machine& m, machine::FarPointer sheet, std::uint8_t strip, std::int16_t x, std::int16_t y,
                    machine::FarPointer dest);

}  // namespace effects
