// The show's page: the machine and the show (or the test pattern) on the page's canvas, with
// the sound through the page's audio worklet, paced by its clock. A fast run for checks and
// measurements runs the machine as fast as it can instead, with no sound out, and hands
// chosen frames and the first seconds of sound to the page.
#pragma once

#include <cstdint>
#include <vector>

#include "host/options.h"
#include "host/sound_options.h"

namespace host::web {

struct ShowPageOptions {
  ZorbelineOptions machine;  // test pattern, seconds, speed, ULTRASND, seed
  SoundOptions sound;        // gain and low-pass
  bool integerScale = false;
  bool fast = false;
  std::vector<std::uint64_t> keepFrames;  // frame numbers handed to the page as RGBA
  double keepSoundSeconds = 0;            // the first seconds of sound handed to the page
};

// Runs the page's program to its end; returns its exit code.
int RunShowPage(const ShowPageOptions& options);

}  // namespace host::web
