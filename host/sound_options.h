// The sound settings every command with sound shares: user gain, the optional output-stage
// low-pass, the file sample rate and the float WAV format.
#pragma once

namespace CLI {
class App;
}

namespace host {

struct SoundOptions {
  // Gain in dB, applied in the final conversion with its one clip, after resampling. The
  // card's mix reaches it unclipped, so a negative gain leaves real headroom.
  double gainDb = 0.0;
  // A first-order low-pass at kLowpassHz imitating the analog output stage of the card.
  bool lowpass = false;
  // Sample rate of written files. The real-time device opens at 44,100 Hz where it can.
  unsigned rateHz = 44'100;
  // 32-bit float WAV instead of 16-bit PCM.
  bool floatWav = false;

  static constexpr double kLowpassHz = 8'000.0;
  // The gains taken: wide enough for any use, and never one that is not a number or is
  // infinite, which would turn silence into full-scale samples.
  static constexpr double kLowestGainDb = -100.0;
  static constexpr double kHighestGainDb = 100.0;

  double LinearGain() const;
};

// The module player's gain in dB when none is given (gf1play and the module page). At the
// card's full sum most modules play 5 to 6 dB louder than other module players make them,
// and three in four clip now and then; at -5.5 dB the median of the installed test modules
// is within a tenth of a dB of those players' default, and all but one stay under 0.01 % of
// samples clipped. The show plays at 0 dB: its music leaves room of its own.
inline constexpr double kGf1PlayGainDb = -5.5;

// Adds --gain DB and --lowpass, the output stage's options, to a command line; the help
// gives the gain `options` holds as the default.
void AddOutputStageOptions(CLI::App& app, SoundOptions& options);

// The output stage's options, and --rate HZ and --float for written files.
void AddSoundOptions(CLI::App& app, SoundOptions& options);

}  // namespace host
