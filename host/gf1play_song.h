// One song in the machine, as gf1play plays it and as any other front end of the player does:
// the program's memory layout, the card settings and the load, the status a display shows,
// the listener's controls, and the run from StartPlayback to the song's end. Nothing here
// knows a terminal, a sound device or a file format.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "host/gf1play_keys.h"
#include "host/gf1play_status.h"
#include "host/song_play.h"
#include "machine/machine.h"

namespace player {
class Player;
}

namespace host {

// The player's program block: its own heap is small; its song blocks come from the DOS
// memory above it.
machine::ProgramLayout Gf1PlayLayout();

// The card settings from the program's ULTRASND, then LoadModule of `dosName` (a file in the
// emulated current directory). The result is the LoadError (0 = loaded).
std::uint8_t LoadSong(player::Player& p, std::string_view dosName, bool useDma);

PlayStatus StatusOf(const player::Player& p);

// The listener's controls of a song being played: pause, one order back or on, 10 s on or
// back, and the channels' mutes and solo. The keys for files, help and quitting are the front
// end's own.
class SongControls {
 public:
  static constexpr machine::Nanoseconds kSeekStep = 10 * machine::kSecond;

  // `runSilentlyTo` moves the song on unheard to a position of its clock (the front end lifts
  // its real-time pacing meanwhile).
  SongControls(player::Player& p, SongPlay& song, std::function<void(machine::Nanoseconds)> runSilentlyTo);
  // Acts on `key`; false when it is not one of the song's.
  bool Apply(const PlayKey& key);

 private:
  void ApplyMutes();

  player::Player& p_;
  SongPlay& song_;
  std::function<void(machine::Nanoseconds)> runSilentlyTo_;
  unsigned usedChannels_;
  std::uint32_t allChannels_;
  std::uint32_t muted_ = 0;
};

// How a song's run ended.
struct SongRun {
  machine::Nanoseconds played = 0;  // the song's clock at the end (pauses left out)
  bool songEnded = false;           // speed 0, a row came round again, or an endless loop cut
  bool stopped = false;             // the step callback asked to stop (the listener quit)
};

// Advances the machine in steps of `step` from a started song until the song ends (see
// SongEndWatch), `maxSeconds` of its music have passed, or `afterStep` returns false.
SongRun RunSongToEnd(machine::Machine& m, player::Player& p, double maxSeconds, machine::Nanoseconds step,
                     const std::function<bool()>& afterStep);

}  // namespace host
