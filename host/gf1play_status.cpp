// Formatting of gf1play's status line, column by column.
#include "host/gf1play_status.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace host {

namespace {

// Text with its width in terminal columns (the block glyphs are three bytes, one column).
struct Piece {
  std::string text;
  unsigned columns = 0;
  void Add(const std::string& ascii) {
    text += ascii;
    columns += static_cast<unsigned>(ascii.size());
  }
  void AddGlyph(const char* glyph) {
    text += glyph;
    ++columns;
  }
};

// Eighths of a cell, left-aligned: U+258F (one eighth) .. U+2589 (seven eighths).
const char* const kEighths[] = {
    "", "\xE2\x96\x8F", "\xE2\x96\x8E", "\xE2\x96\x8D", "\xE2\x96\x8C", "\xE2\x96\x8B", "\xE2\x96\x8A", "\xE2\x96\x89"};
const char* const kFullBlock = "\xE2\x96\x88";

bool Muted(const PlayStatus& s, std::size_t k) { return k < 32 && ((s.mutedChannels >> k) & 1u) != 0; }

// A horizontal meter `width` cells wide for a level 0..64.
void AddBar(Piece& out, std::uint8_t level, unsigned width, bool muted) {
  if (muted) {
    for (unsigned i = 0; i < width; ++i) out.Add("-");
    return;
  }
  const unsigned eighths = std::min<unsigned>(level, 64) * width * 8 / 64;
  unsigned used = 0;
  for (; used < eighths / 8; ++used) out.AddGlyph(kFullBlock);
  if (eighths % 8 != 0 && used < width) {
    out.AddGlyph(kEighths[eighths % 8]);
    ++used;
  }
  for (; used < width; ++used) out.Add(" ");
}

Piece Meters(const PlayStatus& s, unsigned room) {
  Piece out;
  const auto n = static_cast<unsigned>(s.levels.size());
  if (n == 0 || room == 0) return out;
  // Bars of 2..16 cells and a space each where they fit, else one column a channel.
  const unsigned perChannel = room / n;
  if (perChannel >= 3) {
    const unsigned width = std::min(perChannel - 1, 16u);
    for (unsigned k = 0; k < n; ++k) {
      out.Add(" ");
      AddBar(out, s.levels[k], width, Muted(s, k));
    }
    return out;
  }
  out.Add(" ");
  for (unsigned k = 0; k < n && out.columns < room; ++k) {
    if (Muted(s, k)) {
      out.Add("-");
    } else {
      out.AddGlyph(LevelGlyph(s.levels[k]));
    }
  }
  return out;
}

Piece ProgressBar(double elapsed, double total) {
  constexpr unsigned kCells = 10;
  Piece out;
  out.Add(" [");
  const double fraction = total > 0 ? std::clamp(elapsed / total, 0.0, 1.0) : 0.0;
  const auto eighths = static_cast<unsigned>(fraction * kCells * 8);
  unsigned used = 0;
  for (; used < eighths / 8 && used < kCells; ++used) out.AddGlyph(kFullBlock);
  if (used < kCells && eighths % 8 != 0) {
    out.AddGlyph(kEighths[eighths % 8]);
    ++used;
  }
  for (; used < kCells; ++used) out.Add(" ");
  out.Add("]");
  return out;
}

}  // namespace

const char* LevelGlyph(std::uint8_t level) {
  static const char* const kBlocks[] = {" ",
                                        "\xE2\x96\x81",
                                        "\xE2\x96\x82",
                                        "\xE2\x96\x83",
                                        "\xE2\x96\x84",
                                        "\xE2\x96\x85",
                                        "\xE2\x96\x86",
                                        "\xE2\x96\x87",
                                        "\xE2\x96\x88"};
  if (level == 0) return kBlocks[0];
  const unsigned height = level >= 64 ? 8u : 1u + (level * 8u) / 65u;  // 1..8
  return kBlocks[height];
}

std::string FormatClock(double seconds) {
  const auto whole = static_cast<unsigned long>(std::max(0.0, std::floor(seconds)));
  char text[32];
  if (whole >= 3600) {
    std::snprintf(text, sizeof text, "%lu:%02lu:%02lu", whole / 3600, whole / 60 % 60, whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%lu:%02lu", whole / 60, whole % 60);
  }
  return text;
}

std::string PrintableName(const std::string& name) {
  std::string out;
  for (const char c : name) {
    if (c == 0) break;
    out += (c >= 0x20 && c < 0x7F) ? c : ' ';
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string FormatStatusLine(const PlayStatus& s, unsigned width) {
  Piece head;
  if (s.fileCount > 1) head.Add(std::to_string(s.fileNumber) + "/" + std::to_string(s.fileCount) + " ");

  Piece position;
  char text[128];
  std::snprintf(text, sizeof text, " %03u/%03u row %02u  %u/%u  %s", s.order, s.orderCount, s.row, s.speed, s.tempo,
                FormatClock(s.elapsedSeconds).c_str());
  position.Add(text);
  if (s.totalSeconds > 0) position.Add("/" + FormatClock(s.totalSeconds));
  Piece bar = s.totalSeconds > 0 ? ProgressBar(s.elapsedSeconds, s.totalSeconds) : Piece{};

  Piece tail;
  if (s.passes != 1) {
    tail.Add(s.passes == 0 ? "  loop " + std::to_string(s.pass)
                           : "  loop " + std::to_string(s.pass) + "/" + std::to_string(s.passes));
  }
  if (s.paused) tail.Add(" [paused]");
  if (!s.pending.empty()) tail.Add(" [" + s.pending + "]");

  std::string name = s.songName;
  const auto used = [&] {
    return head.columns + static_cast<unsigned>(name.size()) + position.columns + bar.columns + tail.columns;
  };
  if (used() > width) {
    const unsigned others = used() - static_cast<unsigned>(name.size());
    name = name.substr(0, width > others ? width - others : 0);
  }
  if (used() > width) bar = Piece{};
  if (used() > width) head = Piece{};
  std::string line = head.text + name + position.text + bar.text + tail.text;
  const unsigned columns = used();
  if (columns > width) {
    // Too narrow for even the position: cut it (ASCII only here).
    return line.substr(0, width);
  }
  // The meters get the rest.
  const Piece meters = Meters(s, width - columns);
  return line + meters.text;
}

}  // namespace host
