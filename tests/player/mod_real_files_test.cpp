// The MOD files of installed Debian packages: each loads with the header facts of the file,
// its samples in card memory as the file holds them, and its patterns stored cell for cell.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "player/load/mod_convert.h"
#include "tests/player/module_fixture.h"
#include "tests/real_modules.h"

namespace player {
namespace {

using testing::FirstDifference;
using testing::IsXm;
using testing::ModuleLoad;
using testing::ReadHostFile;

std::uint16_t BigEndian(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]);
}

// The channel count of a tag whose patterns are rows of that many cells, 0 for any other file
// (Startrekker's FLT8 pairs, a 15-sample module, no tag of this player).
unsigned ChannelsOfTag(const std::vector<std::uint8_t>& b) {
  const std::string tag(b.begin() + 1080, b.begin() + 1084);
  for (const char* four : {"M.K.", "M!K!", "FLT4", "M&K!", "FEST", "N.T.", "NSMS", "LARD"}) {
    if (tag == four) return 4;
  }
  if (tag == "OCTA" || tag == "CD81") return 8;
  if (tag == "CD61") return 6;
  const auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  const bool digitalTracker = tag.substr(0, 3) == "FA0" && tag[3] >= '4' && tag[3] <= '8';
  const bool takeTracker = tag.substr(0, 3) == "TDZ" && tag[3] >= '1' && digit(tag[3]);
  if (digitalTracker || takeTracker) return tag[3] - '0';
  if (tag.substr(1) == "CHN" && digit(tag[0])) return tag[0] - '0';
  if (tag.substr(2) == "CH" && digit(tag[0]) && digit(tag[1])) return (tag[0] - '0') * 10 + (tag[1] - '0');
  return 0;
}

// Decodes the packed row at `at` into cells; returns the address after it.
std::uint32_t UnpackRow(const machine::Memory& memory, std::uint32_t at, RowCells& cells) {
  cells.fill(PatternCell{});
  for (;;) {
    const std::uint8_t flag = memory.Read8(at++);
    if (flag == 0) return at;
    PatternCell& cell = cells[flag & kPackChannelMask];
    if (flag & kPackNoteInstrument) {
      cell.Note = memory.Read8(at++);
      cell.Instrument = memory.Read8(at++);
    }
    if (flag & kPackEffect) {
      const std::uint8_t effect = memory.Read8(at++);
      cell.Command = effect & 0x7F;
      if (effect & kPackHasParameter) cell.Parameter = memory.Read8(at++);
    }
    if (flag & kPackVolume) cell.Volume = memory.Read8(at++);
  }
}

TEST(ModRealFiles, LoadWithTheFactsOfTheFile) {
  unsigned loaded = 0;
  // A file's name does not always say its format: the signature does.
  for (const auto& path : real_modules::Installed({".mod", ".xm"})) {
    SCOPED_TRACE(path.filename().string());
    const std::vector<std::uint8_t> b = ReadHostFile(path);
    if (IsXm(b)) continue;  // an XM file by another name
    ModuleLoad load;
    const std::uint16_t error = load.LoadHostFile(path);
    const unsigned channels = ChannelsOfTag(b);
    if (channels == 0 || channels > 32) {
      // Another layout (checked by the loader's own tests), or no module of this player.
      EXPECT_TRUE(error == 0 || error == 3 || error == 4) << error;
      continue;
    }
    ASSERT_EQ(error, 0);
    ++loaded;
    const Song& song = load.song;
    EXPECT_EQ(std::string(song.SongName.data()), std::string(b.begin(), std::find(b.begin(), b.begin() + 20, 0)));
    EXPECT_EQ(song.ChannelCount, channels);
    EXPECT_EQ(song.OrderCount, b[950]);
    const unsigned patterns = *std::max_element(b.begin() + 952, b.begin() + 1080) + 1u;
    EXPECT_EQ(song.ReferencedPatterns, patterns);
    std::uint32_t data = 1084 + patterns * 256 * channels;
    for (unsigned i = 0; i < 31; ++i) {
      const std::uint16_t words = BigEndian(b, 42 + 30 * i);
      const std::uint32_t length = 2u * words;
      if (words <= 2) {
        EXPECT_EQ(load.Instrument(i).SampleCount, 0) << i;
        data += length;
        continue;
      }
      const SampleRecord s = load.Sample(i);
      EXPECT_EQ(s.SampleLength, length) << i;
      EXPECT_EQ(s.DefaultVolume, b[45 + 30 * i]) << i;
      std::vector<std::uint8_t> expected(b.begin() + data, b.begin() + data + s.SampleEnd);
      expected.push_back(s.LoopType != 0 ? expected[s.LoopStart] : expected.back());
      EXPECT_EQ(FirstDifference(load.CardBytes(s.CardAddress, s.SampleEnd + 1), expected), -1) << "sample " << i;
      data += length;
    }
    EXPECT_EQ(song.ModuleBytes, data);
    EXPECT_EQ(data, b.size());

    // Every pattern's rows decode to the file's cells converted.
    unsigned used = 0;
    for (unsigned p = 0; p < patterns; ++p) {
      std::uint32_t at = song.PatternTable[p].ToLinear();
      ASSERT_NE(at, 0u) << p;
      for (unsigned row = 0; row < 64; ++row) {
        RowCells cells;
        at = UnpackRow(load.m.Mem(), at, cells);
        for (unsigned c = 0; c < 32; ++c) {
          const PatternCell expected =
              c < channels ? ConvertModCell(&b[1084 + ((p * 64 + row) * channels + c) * 4], false) : PatternCell{};
          ASSERT_EQ(cells[c], expected) << "pattern " << p << " row " << row << " channel " << c;
          if (!expected.IsEmpty()) used = std::max(used, c + 1);
        }
      }
    }
    EXPECT_EQ(song.UsedChannels, used);
  }
  if (loaded == 0) GTEST_SKIP() << "no MOD file installed; " << real_modules::kHowToInstall;
}

}  // namespace
}  // namespace player
