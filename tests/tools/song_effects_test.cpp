// "zorbel2.s3m" read back as a tracker shows it, cell by cell: the song is written with the
// effects a tracker musician uses, each where it belongs, so the show's own music exercises
// the player's effects.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "tests/tools/show_files.h"

namespace tools_test {
namespace {

struct Cell {
  int order, row, channel;
  int note, volume;  // -1 none
  char command;      // 'A'..'Z', 0 none
  int info;
};

// Every cell of every order position, in song order (the rows a pattern break skips
// included: the test asks where effects are written, not whether they play).
std::vector<Cell> SongCells(const Bytes& f) {
  std::vector<Cell> cells;
  if (f.size() < 0x60) return cells;
  const unsigned orderBytes = Word(f, 0x20), instruments = Word(f, 0x22);
  const std::size_t patternPointers = 0x60 + orderBytes + 2 * instruments;
  int order = 0;
  for (unsigned i = 0; i < orderBytes && f[0x60 + i] != 0xFF; ++i) {
    if (f[0x60 + i] == 0xFE) continue;
    const std::size_t at = std::size_t{Word(f, patternPointers + 2 * f[0x60 + i])} * 16;
    const std::size_t end = std::min<std::size_t>(at + Word(f, at), f.size());
    int row = 0;
    for (std::size_t k = at + 2; k < end && row < 64;) {
      const std::uint8_t what = f[k++];
      if (what == 0) {
        ++row;
        continue;
      }
      Cell c{order, row, what & 31, -1, -1, 0, 0};
      if (what & 0x20) c.note = f[k], k += 2;
      if (what & 0x40) c.volume = f[k++];
      if (what & 0x80) c.command = f[k] ? static_cast<char>('A' + f[k] - 1) : 0, c.info = f[k + 1], k += 2;
      cells.push_back(c);
    }
    ++order;
  }
  return cells;
}

struct Use {
  const char* what;
  char command;
  int subCommand;  // the S command's high nibble; -1 any
  std::set<int> channels;
  int firstOrder, lastOrder;
  int atLeast;  // cells
};

// Where each effect must be written, and how often at least.
const Use kUses[] = {
    {"the intro's swell: volume slides on the chord", 'D', -1, {2}, 0, 0, 60},
    {"arpeggio on the plucks", 'J', -1, {4}, 1, 6, 100},
    {"vibrato on the lead", 'U', -1, {6}, 8, 10, 20},
    {"the pad's slow vibrato", 'H', -1, {9}, 7, 7, 40},
    {"tone portamento: the gliding bass and the slurred lead", 'G', -1, {5, 6}, 7, 7, 10},
    {"risers by portamento up", 'F', -1, {10}, 0, 4, 30},
    {"the bass falling away", 'E', -1, {5}, 6, 6, 4},
    {"snare rolls by retrigger", 'Q', -1, {3}, 4, 4, 16},
    {"the echo by note delay", 'S', 0xD, {12}, 4, 9, 60},
    {"panning: swinging hats, toms by pitch, the pluck echo", 'S', 0x8, {1, 11, 12}, 1, 6, 40},
    {"tight stabs by note cut", 'S', 0xC, {2}, 12, 14, 60},
    {"bells with tremolo", 'R', -1, {6, 7}, 16, 19, 20},
    {"soft chord entries by sample offset", 'O', -1, {2}, 16, 19, 8},
    {"speed changes", 'A', -1, {10}, 0, 20, 3},
    {"the ritardando and the last chord's tempo", 'T', -1, {10, 11}, 11, 25, 4},
    {"the pattern break that shortens order 11", 'C', -1, {10}, 11, 11, 1},
};

TEST(SongEffects, EachEffectIsWrittenWhereItBelongs) {
  const std::vector<Cell> cells = SongCells(ShowFile("zorbel2.s3m"));
  ASSERT_FALSE(cells.empty());
  for (const Use& u : kUses) {
    int found = 0;
    for (const Cell& c : cells)
      found += c.command == u.command && u.channels.count(c.channel) && c.order >= u.firstOrder &&
               c.order <= u.lastOrder && (u.subCommand < 0 || c.info >> 4 == u.subCommand);
    EXPECT_GE(found, u.atLeast) << u.what;
  }
}

// The speed follows the sections: 6 from the start, 4 for the calm orders 16-19, 6 again
// for the finale; the tempo slows down through order 11, and order 12 sets both again.
TEST(SongEffects, SpeedAndTempoFollowTheSections) {
  std::vector<std::pair<int, int>> speeds, tempos;  // (order, value)
  for (const Cell& c : SongCells(ShowFile("zorbel2.s3m"))) {
    if (c.command == 'A') speeds.push_back({c.order, c.info});
    if (c.command == 'T') tempos.push_back({c.order, c.info});
  }
  const std::vector<std::pair<int, int>> expectedSpeeds = {{0, 6}, {12, 6}, {16, 4}, {20, 6}};
  EXPECT_EQ(speeds, expectedSpeeds);
  ASSERT_GE(tempos.size(), 4u);
  EXPECT_EQ(tempos.front(), (std::pair<int, int>{0, 125}));
  int slowing = 125;
  for (const auto& [order, tempo] : tempos)
    if (order == 11) {
      EXPECT_LT(tempo, slowing) << "order 11 only slows down";
      slowing = tempo;
    }
  EXPECT_LT(slowing, 125) << "order 11 slows down";
  EXPECT_TRUE(std::count(tempos.begin(), tempos.end(), std::pair<int, int>{12, 125})) << "back to tempo in order 12";
}

}  // namespace
}  // namespace tools_test
