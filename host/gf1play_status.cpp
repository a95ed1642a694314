// Formatting of gf1play's status line.
#include "host/gf1play_status.h"

#include <cstdio>

namespace host {

const char* LevelGlyph(std::uint8_t level) {
  static const char* const kBlocks[] = {" ",          "\xE2\x96\x81", "\xE2\x96\x82", "\xE2\x96\x83",
                                        "\xE2\x96\x84", "\xE2\x96\x85", "\xE2\x96\x86", "\xE2\x96\x87",
                                        "\xE2\x96\x88"};
  if (level == 0) return kBlocks[0];
  const unsigned height = level >= 64 ? 8u : 1u + (level * 8u) / 65u;  // 1..8
  return kBlocks[height];
}

std::string FormatStatusLine(const PlayStatus& s, unsigned width) {
  char position[96];
  std::snprintf(position, sizeof position, " %03u/%03u row %02u  %u/%u  %02u:%02u%s ", s.order, s.orderCount,
                s.row, s.speed, s.tempo, s.elapsedSeconds / 60, s.elapsedSeconds % 60,
                s.paused ? " [paused]" : "");
  const std::string middle = position;

  // Meters take one column per channel; a muted channel shows as '-'.
  std::string meters;
  unsigned meterColumns = 0;
  for (std::size_t k = 0; k < s.levels.size(); ++k) {
    const bool muted = k < 32 && ((s.mutedChannels >> k) & 1u) != 0;
    meters += muted ? "-" : LevelGlyph(s.levels[k]);
    ++meterColumns;
  }

  std::string name = s.songName;
  const unsigned fixed = static_cast<unsigned>(middle.size()) + meterColumns;
  if (fixed + name.size() > width) {
    const unsigned room = width > fixed ? width - fixed : 0;
    name = name.substr(0, room);
  }
  if (middle.size() + name.size() + meterColumns > width) {
    // Too narrow even without the name: keep as many meters as fit.
    std::string cut;
    unsigned columns = static_cast<unsigned>(middle.size() + name.size());
    for (std::size_t k = 0; k < s.levels.size() && columns < width; ++k, ++columns) {
      const bool muted = k < 32 && ((s.mutedChannels >> k) & 1u) != 0;
      cut += muted ? "-" : LevelGlyph(s.levels[k]);
    }
    meters = cut;
  }
  return name + middle + meters;
}

}  // namespace host
