// The module page: a module the listener drops or picks is loaded and played through the
// same player and card as gf1play, in real time through the page's sound, with the song's
// name, its position, the time and a level meter per channel. Space pauses, Left/Right move
// one order, 1-9 and 0 mute channels 1-10. A file that does not load shows the player's
// reason.
#pragma once

#include "host/sound_options.h"

namespace host::web {

struct PlayerPageOptions {
  SoundOptions sound;  // gain and low-pass
  int separation = 36;
};

// Plays each module the listener gives, for as long as the page is open.
int RunPlayerPage(const PlayerPageOptions& options);

}  // namespace host::web
