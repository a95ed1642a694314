// gf1play --info: the song's facts as `key: value` lines, then a table of its instruments
// and samples, all from the player's query operations.
#pragma once

#include <string>

namespace player {
class Player;
}

namespace host {

// "MOD", "S3M", "XM", or "none".
const char* ModuleFormatName(unsigned format);

std::string FormatSongInfo(player::Player& player);

}  // namespace host
