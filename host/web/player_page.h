// The module page: a module the listener drops or picks is loaded and played through the
// same player and card as gf1play, in real time through the page's sound, with the song's
// name, its position, the time against its length and a level meter per channel, and
// gf1play's keys. A file that does not load shows the player's reason.
#pragma once

#include "host/sound_options.h"

namespace host::web {

struct PlayerPageOptions {
  SoundOptions sound{.gainDb = kGf1PlayGainDb};  // gain (gf1play's) and low-pass
  int separation = 36;
};

// Plays each module the listener gives, for as long as the page is open.
int RunPlayerPage(const PlayerPageOptions& options);

}  // namespace host::web
