// The sound options every command with sound shares, and the gain as a factor.
#include "host/sound_options.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdio>
#include <string>

#include "host/command_line.h"

namespace host {

double SoundOptions::LinearGain() const { return std::pow(10.0, gainDb / 20.0); }

void AddOutputStageOptions(CLI::App& app, SoundOptions& options) {
  char gain[32];
  std::snprintf(gain, sizeof gain, "%g", options.gainDb);
  app.add_option("--gain", options.gainDb,
                 std::string("Output gain in dB, applied where the sound is clipped to the output's range (default ") +
                     gain + ")")
      ->check(NumberBetween(SoundOptions::kLowestGainDb, SoundOptions::kHighestGainDb));
  app.add_flag("--lowpass", options.lowpass,
               "First-order low-pass near 8 kHz, like the card's analog output stage (off by default)");
}

void AddSoundOptions(CLI::App& app, SoundOptions& options) {
  AddOutputStageOptions(app, options);
  app.add_option("--rate", options.rateHz, "Sample rate of written WAV files in Hz (default 44100)")
      ->check(CLI::Range(8'000u, 192'000u));
  app.add_flag("--float", options.floatWav, "Write 32-bit float WAV files instead of 16-bit PCM");
}

}  // namespace host
