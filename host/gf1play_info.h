// gf1play --info: the song's facts as `key: value` lines, then a table of its instruments
// and samples, all from the player's query operations.
#pragma once

#include <optional>
#include <string>

namespace player {
class Player;
}

namespace host {

// "MOD", "S3M", "XM", or "none".
const char* ModuleFormatName(unsigned format);

// With a duration (seconds of the first pass through the song), a `duration: 192.60` line.
std::string FormatSongInfo(player::Player& player, std::optional<double> durationSeconds = std::nullopt);

}  // namespace host
