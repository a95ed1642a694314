// A small DOS program for trying the machine and the host: mode 13h with a palette of its
// own through the DAC, colour bars, grey and colour ramps, a border, and a circle and a square
// drawn for a 4:3 screen (so they look round and square only at the right aspect). A marker
// moves each frame. It ends on Escape, or after `duration` of virtual time when that is set.
#pragma once

#include "machine/machine.h"

namespace host {

struct TestPatternOptions {
  machine::Nanoseconds duration = 0;  // 0: until Escape
};

// The program's heap: room for one off-screen page.
machine::ProgramLayout TestPatternLayout();

// The program's main, for Machine::RunProgram.
void RunTestPattern(machine::Machine& m, const TestPatternOptions& options);

// The pattern's DAC palette (6-bit values), and its picture for frame `frame` (320 x 200).
void TestPatternPalette(std::uint8_t palette[768]);
void DrawTestPattern(std::uint8_t* page, unsigned frame);

}  // namespace host
