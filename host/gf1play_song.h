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

// Pause, order steps and mutes (kQuit is the caller's to act on).
void ApplyKey(player::Player& p, const PlayKey& key);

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
