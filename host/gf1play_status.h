// The one-line status of gf1play: song, position, speed and tempo, elapsed time and a level
// meter per used channel, redrawn in place on a terminal.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

struct PlayStatus {
  std::string songName;
  unsigned order = 0;
  unsigned orderCount = 0;
  unsigned row = 0;
  unsigned speed = 0;
  unsigned tempo = 0;
  unsigned elapsedSeconds = 0;
  bool paused = false;
  std::vector<std::uint8_t> levels;  // 0..64 per used channel
  std::uint32_t mutedChannels = 0;   // bit k = channel k muted
};

// The status text without line control, at most `width` columns wide (the song name is
// shortened first, then the meters).
std::string FormatStatusLine(const PlayStatus& status, unsigned width);

// One meter cell for a level 0..64: a block of eight heights (UTF-8), a space for 0.
const char* LevelGlyph(std::uint8_t level);

}  // namespace host
