// Real S3M modules from the installed module packages: each loads, its header facts match
// what the file says, and every sample lies in card memory as the file's data with bit 7
// inverted, followed by the loop-end byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "player/load/card.h"
#include "player/load/load_frame.h"
#include "tests/player/module_fixture.h"
#include "tests/real_modules.h"

namespace player {
namespace {

using testing::Bytes;
using testing::LoadFixture;

Bytes ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::uint16_t WordAt(const Bytes& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8); }

// What the file's own header says, read here independently of the loader.
struct FileFacts {
  std::string name;
  unsigned orders = 0, instruments = 0, channels = 0;
  struct Sample {
    bool present;
    std::uint32_t position, length, loopStart, end;
    bool loops;
  };
  std::vector<Sample> samples;
};

FileFacts FactsOf(const Bytes& f) {
  FileFacts facts;
  facts.name.assign(f.begin(), f.begin() + 28);
  facts.name = facts.name.c_str();
  const unsigned orderBytes = WordAt(f, 0x20);
  facts.instruments = WordAt(f, 0x22);
  for (unsigned i = 0; i < 32; ++i) {
    const std::uint8_t s = f[0x40 + i];
    if (!(s & 0x80) && s < 16) ++facts.channels;
  }
  for (unsigned i = 0; i < orderBytes; ++i) {
    const std::uint8_t o = f[0x60 + i];
    if (o == 0xFF) break;
    if (o != 0xFE) ++facts.orders;
  }
  for (unsigned i = 0; i < facts.instruments; ++i) {
    const std::size_t h = std::size_t{WordAt(f, 0x60 + orderBytes + 2 * i)} * 16;
    FileFacts::Sample s{};
    s.present = f[h] == 1;
    s.position = std::uint32_t{WordAt(f, h + 0x0E)} * 16;
    s.length = WordAt(f, h + 0x10);
    s.loopStart = WordAt(f, h + 0x14);
    const std::uint32_t loopEnd = WordAt(f, h + 0x18);
    s.loops = (f[h + 0x1F] & 1) != 0;
    s.end = s.loops && loopEnd <= s.length ? loopEnd : s.length;
    facts.samples.push_back(s);
  }
  return facts;
}

class RealS3m : public LoadFixture {
 protected:
  void CheckFile(const std::filesystem::path& path, bool useDma) {
    SCOPED_TRACE(path.string() + (useDma ? " by DMA" : " by port writes"));
    const Bytes file = ReadAll(path);
    const FileFacts facts = FactsOf(file);
    WriteFile("REAL.S3M", file);
    ASSERT_EQ(player.LoadModule("REAL.S3M", 0, useDma), kLoaded);
    const Song& song = player.CurrentSong();
    EXPECT_EQ(std::string(song.SongName.data()), facts.name);
    EXPECT_EQ(song.OrderCount, facts.orders);
    EXPECT_EQ(song.InstrumentCount, facts.instruments);
    EXPECT_EQ(song.ChannelCount, facts.channels);
    EXPECT_LE(song.UsedChannels, song.ChannelCount);
    std::uint32_t lastByte = 0;
    const auto card = m.Card()->CardMemory();
    for (unsigned i = 0; i < facts.instruments; ++i) {
      const FileFacts::Sample& want = facts.samples[i];
      ASSERT_EQ(player.GetSampleCount(static_cast<std::uint16_t>(i)), want.present ? 1 : 0) << i;
      if (!want.present) continue;
      EXPECT_EQ(player.GetSampleLength(static_cast<std::uint16_t>(i), 0), want.length) << i;
      EXPECT_EQ(player.GetSampleEnd(static_cast<std::uint16_t>(i), 0), want.end) << i;
      const SampleRecord s = Sample(i);
      ASSERT_TRUE(SamplePlaced(s)) << i;
      for (std::uint32_t k = 0; k < want.end; ++k) {
        ASSERT_EQ(card[s.CardAddress + k], file[want.position + k] ^ 0x80) << "instrument " << i << " byte " << k;
      }
      const std::uint32_t source = want.loops ? want.loopStart : want.end - 1;
      EXPECT_EQ(card[s.CardAddress + want.end], card[s.CardAddress + source]) << "loop-end byte of " << i;
      lastByte = want.position + want.length;  // samples are read in instrument order
    }
    EXPECT_EQ(song.ModuleBytes, lastByte);
    player.FreeModule();
  }
};

TEST_F(RealS3m, LoadByPortWritesAndByDma) {
  const std::vector<std::filesystem::path> files = real_modules::Installed({".s3m"});
  if (files.empty()) GTEST_SKIP() << "no S3M module installed; " << real_modules::kHowToInstall;
  for (const auto& path : files) {
    CheckFile(path, false);
    CheckFile(path, true);
  }
}

}  // namespace
}  // namespace player
