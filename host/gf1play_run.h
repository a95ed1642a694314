// gf1play's run of one song in the machine: load, then either the facts (--info), an offline
// render into a WAV file from StartPlayback to the song's end (--wav), or real-time play
// through the host's audio with the status line and keys.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "host/sound_options.h"
#include "machine/types.h"

namespace machine {
class Machine;
}
namespace player {
class Player;
}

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

// How a song's run ended.
struct SongRun {
  machine::Nanoseconds played = 0;  // virtual time from StartPlayback to the end
  bool songEnded = false;           // the loop count changed: a wrap, a jump back or speed 0
  bool stopped = false;             // the step callback asked to stop (the listener quit)
};

// Advances the machine in steps of `step` from a started song until the song ends (the first
// change of GetLoopCount), `maxSeconds` of virtual time have passed, or `afterStep` returns
// false. The end is found to within one step.
SongRun RunSongToEnd(machine::Machine& m, player::Player& p, double maxSeconds, machine::Nanoseconds step,
                     const std::function<bool()>& afterStep);

// The whole command; returns its exit code.
int RunGf1Play(const Gf1PlayOptions& options);

}  // namespace host
