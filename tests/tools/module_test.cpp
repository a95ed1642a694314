// "zorbel2.s3m" as a file (what a tracker would write) and as the show's player loads it,
// in the memory the show leaves it.
#include <cstring>

#include "player/player.h"
#include "tests/tools/show_files.h"

namespace tools_test {
namespace {

TEST(ModuleFile, IsAnS3mAsATrackerWritesIt) {
  const Bytes f = ShowFile("zorbel2.s3m");
  ASSERT_GE(f.size(), 96u);
  EXPECT_EQ(f[0x1C], 0x1A);
  EXPECT_EQ(f[0x1D], 16) << "file type: module";
  EXPECT_EQ(std::memcmp(&f[0x2C], "SCRM", 4), 0);
  EXPECT_EQ(Word(f, 0x28), 0x1320u) << "tracker version";
  EXPECT_EQ(Word(f, 0x2A), 2u) << "unsigned samples";
  EXPECT_NE(f[0x33] & 0x80, 0) << "stereo";
  EXPECT_EQ(f[0x35], 0xFC) << "a pan table follows";
  for (int ch = 0; ch < 32; ++ch) {
    const bool enabled = f[0x40 + ch] < 16;
    EXPECT_EQ(enabled, ch < 14) << "channel " << ch;
  }
  const unsigned orderBytes = Word(f, 0x20), instruments = Word(f, 0x22), patterns = Word(f, 0x24);
  EXPECT_EQ(orderBytes % 2, 0u) << "a tracker keeps the order count even";
  unsigned orders = 0;
  for (unsigned i = 0; i < orderBytes && f[0x60 + i] != 0xFF; ++i) orders += f[0x60 + i] != 0xFE;
  EXPECT_GE(orders, 26u);
  const std::size_t pointers = 0x60 + orderBytes;
  std::size_t sampleBytes = 0;
  for (unsigned i = 0; i < instruments; ++i) {
    SCOPED_TRACE("instrument " + std::to_string(i + 1));
    const std::size_t h = std::size_t{Word(f, pointers + 2 * i)} * 16;
    ASSERT_LE(h + 80, f.size());
    EXPECT_EQ(f[h], 1) << "a sample";
    EXPECT_EQ(std::memcmp(&f[h + 0x4C], "SCRS", 4), 0);
    const std::size_t data = std::size_t{Word(f, h + 0x0E)} * 16, length = Word(f, h + 0x10);
    EXPECT_EQ(f[h + 0x0D], 0) << "sample data in the first megabyte";
    EXPECT_EQ(Word(f, h + 0x12), 0u) << "below 64 KB";
    EXPECT_LE(data + length, f.size());
    if (f[h + 0x1F] & 1) {
      EXPECT_LE(Word(f, h + 0x18), length) << "loop end within the sample";
    }
    EXPECT_LE(f[h + 0x1C], 64);
    EXPECT_NE(Word(f, h + 0x28), 0u) << "the card driver's sample address";
    sampleBytes += length;
  }
  EXPECT_LT(sampleBytes, 1024u * 1024u) << "the card holds 1 MB";
  for (unsigned p = 0; p < patterns; ++p) {
    SCOPED_TRACE("pattern " + std::to_string(p));
    const std::size_t at = std::size_t{Word(f, pointers + 2 * instruments + 2 * p)} * 16;
    const std::size_t end = at + Word(f, at);  // the length word counts itself
    ASSERT_LE(end, f.size());
    std::size_t k = at + 2;
    unsigned rows = 0;
    while (k < end && rows < 64) {
      const std::uint8_t what = f[k++];
      if (what == 0) {
        ++rows;
        continue;
      }
      EXPECT_LT(what & 31, 14) << "data only on the enabled channels";
      k += (what & 0x20 ? 2 : 0) + (what & 0x40 ? 1 : 0) + (what & 0x80 ? 2 : 0);
    }
    EXPECT_EQ(rows, 64u);
    EXPECT_EQ(k, end) << "the length word matches the packed rows";
  }
}

class ModuleLoad : public ShowMachine {};

// Loaded as the show loads it, in what the show's program leaves the player: the rows and
// instrument records fit with room to spare, and the card plays 14 voices.
TEST_F(ModuleLoad, LoadsInTheShowsMemoryWith14Channels) {
  player::Player p(m);
  std::uint8_t error = 255;
  const int code = RunAsShow([&] {
    p.SetGusIrq(p.GetUltrasndIrq());
    p.SetGusDma(p.GetUltrasndDma());
    p.SetGusPort(p.GetUltrasndPort());
    error = p.LoadModule("zorbel2.s3m", 0, false);
    if (error == 0) {
      EXPECT_EQ(p.GetUsedChannels(), 14);
      EXPECT_EQ(p.GetChannelCount(), 14);
      EXPECT_GE(p.GetOrderCount(), 26);
      EXPECT_LT(p.GetPatternBytes() + p.GetInstrumentBytes(), 64u * 1024u);
      EXPECT_LT(p.GetCardMemoryUsed(), 1024u * 1024u);
    }
    p.FreeModule();
  });
  ASSERT_EQ(code, 0) << Console();
  EXPECT_EQ(error, 0) << "LoadError";
}

}  // namespace
}  // namespace tools_test
