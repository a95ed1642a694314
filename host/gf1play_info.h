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

// "2,048 of 4,096 bytes" for a module whose file ends before its headers say (the bytes the
// file holds of the ones described), or the empty text for a whole file.
std::string CutShortText(const player::Player& player);

// What an "Unknown module version" names: "XM 1.01" (the XM header's version word).
std::string ModuleVersionText(const player::Player& player);

}  // namespace host
