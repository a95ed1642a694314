// The one-line status of gf1play: the file's place in the list, song, position, speed and
// tempo, the time played against the song's length with a bar, the loop, and a level meter
// per used channel, redrawn in place on a terminal. The line is never wider than it is given,
// so it never wraps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

struct PlayStatus {
  std::string songName;
  unsigned fileNumber = 0;  // 1-based place in the list; not shown with fileCount 1 or less
  unsigned fileCount = 0;
  unsigned order = 0;
  unsigned orderCount = 0;
  unsigned row = 0;
  unsigned speed = 0;
  unsigned tempo = 0;
  double elapsedSeconds = 0;
  double totalSeconds = 0;  // 0: not known, no bar
  unsigned pass = 1;        // the loop being played, from 1
  unsigned passes = 1;      // 0: for ever
  bool paused = false;
  std::string pending;               // a key choice being typed ("solo c1_")
  std::vector<std::uint8_t> levels;  // 0..64 per used channel
  std::uint32_t mutedChannels = 0;   // bit k = channel k muted
};

// The status text without line control, at most `width` columns wide. The meters take the
// room that is left, as bars of several columns each where it is wide enough, else one
// column a channel; a narrow line shortens the song name, then drops the bar and the meters.
std::string FormatStatusLine(const PlayStatus& status, unsigned width);

// m:ss (h:mm:ss from an hour on).
std::string FormatClock(double seconds);

// One meter cell for a level 0..64: a block of eight heights (UTF-8), a space for 0.
const char* LevelGlyph(std::uint8_t level);

// A song name as a terminal shows it safely: control and non-ASCII bytes become spaces,
// trailing spaces go.
std::string PrintableName(const std::string& name);

}  // namespace host
