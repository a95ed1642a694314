// gf1play's run of its list of modules, each in a machine of its own: load, then either the
// facts (--info), an offline render into sound files or a stream (--wav, --out), or
// real-time play through the host's audio with the status line and keys.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/sound_file.h"
#include "host/sound_options.h"

namespace host {

struct Gf1PlayOptions {
  std::vector<std::string> files;
  bool info = false;
  // Offline output: a file, "-" for a WAV stream on standard output, or a folder that gets
  // one file per module (outputFolder).
  std::optional<std::string> output;
  bool outputFolder = false;
  SoundFileFormat outputFormat = SoundFileFormat::kWav;
  bool pitTimer = false;  // --timer pit
  int separation = 36;
  double maxSeconds = 1200;
  bool noDma = false;
  std::optional<std::string> ultrasnd;  // else the host's ULTRASND, else the machine's default
  std::optional<double> startSeconds;
  std::optional<unsigned> startOrder;
  unsigned loops = 1;  // 0: for ever (real time only)
  double fadeSeconds = 0;
  SoundOptions sound{.gainDb = kGf1PlayGainDb};
};

// The whole command after its command line; returns its exit code (1 when any module failed).
int RunGf1Play(const Gf1PlayOptions& options);

}  // namespace host
