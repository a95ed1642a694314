// The module's instruments, synthesised: drums from swept sines and filtered noise, tuned
// instruments from band-limited harmonic sums. Each is 8-bit, mono, under 64 KB; tuned
// ones are pitched so that note C-4 sounds middle C (261.63 Hz).
#pragma once

#include <vector>

#include "assetgen/s3m.h"

namespace assetgen {

// Instrument numbers as the patterns use them (1-based, as in the file).
enum Instrument : std::uint8_t {
  kKick = 1,
  kSnare,
  kClap,
  kClosedHat,
  kOpenHat,
  kCrash,
  kTom,
  kBass,
  kMinorChord,  // a minor triad with octave on the played note: the pumping stab
  kMajorChord,
  kLead,
  kPluck,
  kNoise,  // looped noise, for risers with portamento
  kBell,
  kHit,  // an accent: a falling zap with a noise burst
  kPad,  // a slow, wide single-note pad
  kInstrumentCount = kPad,
};

// The riser noise's playback rate at C-4: the song reckons its risers' portamento from it.
constexpr double kNoiseMiddleCRate = 22050;

std::vector<s3m::Sample> MakeSamples();

}  // namespace assetgen
