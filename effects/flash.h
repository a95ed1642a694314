// The palette flash: for exactly one displayed frame colour 0 turns white and colour 255
// black, by writing two DAC entries around two retraces; video memory is not touched.
#pragma once

#include "machine/machine.h"

namespace effects {

// Waits for a retrace, sets entry 0 white and 255 black, waits for the next retrace and sets
// entry 0 black and 255 white. Returns just after the second retrace has begun.
void FlashPalette(machine::Machine& m);

}  // namespace effects
