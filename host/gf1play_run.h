// gf1play's run of one song in the machine: load, then either the facts (--info), an offline
// render into a WAV file from StartPlayback to the song's end (--wav), or real-time play
// through the host's audio with the status line and keys.
#pragma once

#include <optional>
#include <string>

#include "host/sound_options.h"

namespace host {

struct Gf1PlayOptions {
  std::string file;
  std::optional<std::string> wav;
  bool info = false;
  bool pitTimer = false;  // --timer pit
  int separation = 36;
  double maxSeconds = 1200;
  bool noDma = false;
  std::optional<std::string> ultrasnd;  // else the host's ULTRASND, else the machine's default
  SoundOptions sound;
};

// The whole command; returns its exit code.
int RunGf1Play(const Gf1PlayOptions& options);

}  // namespace host
