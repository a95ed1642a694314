// The MOD loader: tags, header facts, samples read after the patterns, placement and upload,
// pattern conversion, the failures, and the song-only load.
#include <gtest/gtest.h>

#include <utility>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "player/load/card.h"
#include "player/load/mod_finetune.h"
#include "tests/player/module_fixture.h"

namespace player {
namespace {

using testing::ModFile;
using testing::ModSample;
using testing::ModuleLoad;
using testing::PutText;

ModSample Sample(std::uint16_t words, std::uint8_t seed, std::uint16_t loopStart = 0, std::uint16_t loopLength = 1,
                 std::uint8_t finetune = 0, std::uint8_t volume = 64, std::string name = "") {
  return ModSample{words, finetune, volume, loopStart, loopLength, std::move(name), seed};
}

std::vector<std::uint8_t> DataOf(const ModSample& s, std::uint32_t count) {
  std::vector<std::uint8_t> data;
  for (unsigned k = 0; k < count; ++k) data.push_back(static_cast<std::uint8_t>(s.seed + k));
  return data;
}

TEST(ModLoad, Tags) {
  struct Case {
    const char* tag;
    std::uint16_t error;
    std::uint16_t channels;
  };
  const Case cases[] = {
      {"M.K.", 0, 4}, {"M!K!", 0, 4}, {"FLT4", 0, 4}, {"OCTA", 0, 8}, {"6CHN", 0, 6},
      {"8CHN", 0, 8}, {"16CH", 0, 16}, {"32CH", 0, 32},
      {"FLT8", 4, 0},  // not a tag of this player
      {"M.K!", 4, 0}, {"xCHN", 4, 0}, {"1xCH", 4, 0}, {"    ", 4, 0},
      {"33CH", 3, 0},  // more channels than the model holds
      {"99CH", 3, 0},
      {"0CHN", 4, 0},  // no channels: no module
  };
  for (const Case& c : cases) {
    ModuleLoad load;
    ModFile file;
    file.tag = c.tag;
    file.channels = c.channels == 0 ? 4 : c.channels;
    EXPECT_EQ(load.Load(file.Bytes()), c.error) << c.tag;
    if (c.error == 0) {
      EXPECT_EQ(load.song.Format, ModuleFormat::kMod) << c.tag;
      EXPECT_EQ(load.song.ChannelCount, c.channels) << c.tag;
    }
  }
}

TEST(ModLoad, TagWinsOverScrm) {
  ModuleLoad load;
  ModFile file;
  std::vector<std::uint8_t> bytes = file.Bytes();
  PutText(bytes, 44, "SCRM");
  EXPECT_EQ(load.Load(bytes), 0);
  EXPECT_EQ(load.song.Format, ModuleFormat::kMod);
}

TEST(ModLoad, HeaderFactsAndFixedValues) {
  ModuleLoad load;
  load.song.SongName.fill('?');  // the previous song's name must not show through
  ModFile file;
  file.title = "abcdefghijklmnopqrstuvwxyz";  // 26 characters: 20 are the title
  file.songLength = 3;
  file.restart = 2;
  file.orders[0] = 0;
  file.orders[1] = 2;
  file.orders[2] = 1;
  file.orders[100] = 4;  // past the song length, but still a pattern of the file
  ASSERT_EQ(load.Load(file.Bytes()), 0);
  const Song& song = load.song;
  EXPECT_EQ(std::string(song.SongName.data()), "abcdefghijklmnopqrst");
  for (unsigned i = 20; i < 29; ++i) EXPECT_EQ(song.SongName[i], 0) << i;
  EXPECT_EQ(song.OrderCount, 3);
  EXPECT_EQ(song.RestartOrder, 2);
  EXPECT_EQ(song.ReferencedPatterns, 5);
  EXPECT_EQ(song.OrderList[1], 2);
  EXPECT_EQ(song.OrderList[100], 4);
  EXPECT_EQ(song.InstrumentCount, 31);
  EXPECT_EQ(song.GlobalVolume, 64);
  EXPECT_EQ(song.InitialSpeed, 6);
  EXPECT_EQ(song.InitialTempo, 125);
  EXPECT_EQ(song.Stereo, 1);
  EXPECT_EQ(song.LinearFrequencies, 0);
  EXPECT_EQ(song.FastVolumeSlides, 0);
  EXPECT_EQ(song.XmInstrumentRules, 0);
  EXPECT_EQ(song.XmOffsetRule, 0);
  EXPECT_EQ(song.S3mTempoRule, 0);
  EXPECT_EQ(song.PeriodCeiling, 0x6B00u);
  EXPECT_EQ(song.PeriodFloor, 4u);
  const std::array<std::uint8_t, 8> pans = {0, 2, 2, 0, 0, 2, 2, 0};
  for (unsigned c = 0; c < 32; ++c) EXPECT_EQ(song.ChannelPan[c], pans[c % 8]) << c;
  for (unsigned p = 0; p < 256; ++p) EXPECT_EQ(song.PatternLastRow[p], 63) << p;
  for (unsigned p = 0; p < 256; ++p) EXPECT_EQ(song.PatternTable[p].IsNull(), p >= 5) << p;
}

TEST(ModLoad, RestartByte) {
  const std::pair<std::uint8_t, std::uint16_t> cases[] = {{127, 0}, {5, 5}, {0, 0}, {119, 119}, {120, 0}, {255, 0}};
  for (const auto& [byte, restart] : cases) {
    ModuleLoad load;
    ModFile file;
    file.restart = byte;
    ASSERT_EQ(load.Load(file.Bytes()), 0);
    EXPECT_EQ(load.song.RestartOrder, restart) << int(byte);
  }
}

TEST(ModLoad, SamplesAfterThePatterns) {
  ModuleLoad load;
  ModFile file;
  file.orders[0] = 9;  // ten patterns: sample data starts at 1084 + 10 x 1,024
  file.samples[0] = Sample(100, 3, 10, 20, 0x0F, 48, "first");
  file.samples[1] = Sample(2, 90);  // too short: no record, 4 bytes skipped
  file.samples[2] = Sample(50, 200, 40, 20, 0x07, 70);
  file.samples[3] = Sample(30, 7);  // one-word loop: none
  file.samples[4] = Sample(1, 9);    // one word: also skipped
  file.samples[5] = Sample(20, 11, 5, 2);  // a two-word loop is a loop
  const std::vector<std::uint8_t> bytes = file.Bytes();
  ASSERT_EQ(file.SampleDataStart(), 1084u + 10 * 1024);
  ASSERT_EQ(load.Load(bytes), 0);
  const Song& song = load.song;
  EXPECT_EQ(song.ModuleBytes, bytes.size());  // the offset just past the last sample

  InstrumentRecord first = load.Instrument(0);
  EXPECT_EQ(std::string(first.InstrumentName.data()), "first");
  EXPECT_EQ(first.InstrumentKind, 0);
  EXPECT_EQ(first.SampleCount, 1);
  SampleRecord s = load.Sample(0);
  EXPECT_EQ(s.SampleName[0], 0);
  EXPECT_EQ(s.SampleLength, 200u);
  EXPECT_EQ(s.LoopStart, 20u);
  EXPECT_EQ(s.SampleEnd, 60u);  // the loop end
  EXPECT_EQ(s.LoopType, 1);
  EXPECT_EQ(s.DefaultVolume, 48);
  EXPECT_EQ(s.MiddleCRate, FinetuneRates()[112]);  // finetune -1
  EXPECT_EQ(s.PeriodScale, 34'254'848u / s.MiddleCRate);
  EXPECT_EQ(s.SampleBits, 0);
  EXPECT_EQ(s.Muted, 0);
  EXPECT_EQ(s.DefaultPan, 0x80);
  EXPECT_EQ(s.RelativeNote, 0);
  EXPECT_EQ(s.CardAddress, 0u);

  EXPECT_EQ(load.Instrument(1).SampleCount, 0);
  EXPECT_EQ(load.Instrument(4).SampleCount, 0);
  EXPECT_EQ(load.Instrument(30).SampleCount, 0);

  s = load.Sample(2);
  EXPECT_EQ(s.SampleLength, 100u);
  EXPECT_EQ(s.SampleEnd, 100u);  // loop end 120 is past the length
  EXPECT_EQ(s.LoopType, 1);
  EXPECT_EQ(s.DefaultVolume, 70);  // taken as the file has it
  EXPECT_EQ(s.MiddleCRate, FinetuneRates()[240]);
  EXPECT_EQ(s.CardAddress, 61u);  // linear placement: after sample 0 and its spare byte

  s = load.Sample(3);
  EXPECT_EQ(s.LoopType, 0);
  EXPECT_EQ(s.SampleEnd, 60u);
  s = load.Sample(5);
  EXPECT_EQ(s.LoopType, 1);
  EXPECT_EQ(s.SampleEnd, 14u);

  // Card memory: the first SampleEnd bytes as the file has them (already signed), then the
  // loop-end fix's byte.
  std::vector<std::uint8_t> expected = DataOf(file.samples[0], 60);
  expected.push_back(expected[20]);  // loop start copied past the end
  EXPECT_EQ(load.CardBytes(0, 61), expected);
  expected = DataOf(file.samples[2], 100);
  expected.push_back(expected[80]);
  EXPECT_EQ(load.CardBytes(61, 101), expected);
  // Sample 3 without a loop repeats its last byte.
  const std::uint32_t third = load.Sample(3).CardAddress;
  expected = DataOf(file.samples[3], 60);
  expected.push_back(expected[59]);
  EXPECT_EQ(load.CardBytes(third, 61), expected);
}

TEST(ModLoad, DmaUploadAlignsPlacement) {
  ModuleLoad load;
  ModFile file;
  file.samples[0] = Sample(500, 1);
  file.samples[1] = Sample(1000, 2);
  ASSERT_EQ(load.Load(file.Bytes(), /*useDma=*/1), 0);
  EXPECT_EQ(load.Sample(0).CardAddress, 0u);
  EXPECT_EQ(load.Sample(1).CardAddress, 1024u);
  EXPECT_EQ(load.CardBytes(1024, 2000), DataOf(file.samples[1], 2000));
}

TEST(ModLoad, PatternCellsArePacked) {
  ModuleLoad load;
  ModFile file;
  file.channels = 6;
  file.tag = "6CHN";
  file.orders[0] = 1;
  std::uint8_t* cell = file.Cell(1, 0, 2);  // pattern 1, row 0, channel 2: C-4, sample 1, F06
  cell[0] = 0x01;
  cell[1] = 0xAC;
  cell[2] = 0x1F;
  cell[3] = 0x06;
  cell = file.Cell(1, 1, 0);  // row 1, channel 0: A00, a volume slide of 0
  cell[2] = 0x0A;
  cell = file.Cell(1, 63, 4);  // last row, channel 4: C20 only
  cell[2] = 0x0C;
  cell[3] = 0x20;
  ASSERT_EQ(load.Load(file.Bytes()), 0);
  EXPECT_EQ(load.PackedRows(1, 0, 1), (std::vector<std::uint8_t>{0x62, 0x40, 0x00, 0x8F, 0x06, 0x00}));
  EXPECT_EQ(load.PackedRows(1, 1, 1), (std::vector<std::uint8_t>{0x40, 0x0A, 0x00}));
  EXPECT_EQ(load.PackedRows(1, 2, 1), (std::vector<std::uint8_t>{0x00}));
  EXPECT_EQ(load.PackedRows(1, 63, 1), (std::vector<std::uint8_t>{0x84, 0x20, 0x00}));
  EXPECT_EQ(load.PackedRows(0, 0, 64), std::vector<std::uint8_t>(64, 0x00));  // empty pattern 0
  EXPECT_EQ(load.song.UsedChannels, 5);
  EXPECT_EQ(load.song.PatternBytes, 64u + 6 + 3 + 61 + 3);
}

TEST(ModLoad, SpeedOption) {
  for (std::uint8_t option : {0, 1}) {
    ModuleLoad load;
    load.fxxAsSpeed = option;
    ModFile file;
    std::uint8_t* cell = file.Cell(0, 0, 0);
    cell[2] = 0x0F;
    cell[3] = 0x20;
    ASSERT_EQ(load.Load(file.Bytes()), 0);
    const std::uint8_t command = option ? 0x0F : 0x0E;
    EXPECT_EQ(load.PackedRows(0, 0, 1), (std::vector<std::uint8_t>{0x40, static_cast<std::uint8_t>(command | 0x80), 0x20, 0x00}));
  }
}

TEST(ModLoad, ManyPatternsInGroups) {
  // 20 patterns, read in groups of seven, each marked by a different speed in row 5.
  ModuleLoad load;
  ModFile file;
  file.orders[0] = 19;
  for (unsigned p = 0; p < 20; ++p) {
    std::uint8_t* cell = file.Cell(p, 5, 3);
    cell[2] = 0x0F;
    cell[3] = static_cast<std::uint8_t>(p + 1);
  }
  ASSERT_EQ(load.Load(file.Bytes()), 0);
  for (unsigned p = 0; p < 20; ++p) {
    EXPECT_EQ(load.PackedRows(p, 5, 1), (std::vector<std::uint8_t>{0x43, 0x8F, static_cast<std::uint8_t>(p + 1), 0x00}))
        << p;
  }
}

TEST(ModLoad, LoadAtAnOffset) {
  ModuleLoad load;
  ModFile file;
  file.samples[0] = Sample(40, 5);
  const std::vector<std::uint8_t> bytes = file.Bytes();
  ASSERT_EQ(load.Load(bytes, 0, 0, /*prefix=*/777), 0);
  EXPECT_EQ(load.song.ModuleBytes, bytes.size());
  EXPECT_EQ(load.CardBytes(0, 80), DataOf(file.samples[0], 80));
}

TEST(ModLoad, Failures) {
  {
    ModuleLoad load;  // the last sample is shorter than its header says
    ModFile file;
    file.samples[3] = Sample(100, 1);
    file.cutFromEnd = 1;
    EXPECT_EQ(load.Load(file.Bytes()), 2);
    EXPECT_EQ(load.song.ModuleBytes, 0u);
    EXPECT_EQ(load.song.InstrumentBlock, kNoBlock);
    EXPECT_EQ(load.song.PatternBlock, kNoBlock);
  }
  {
    ModuleLoad load;  // patterns cut short: the samples are never reached
    ModFile file;
    file.orders[0] = 3;
    std::vector<std::uint8_t> bytes = file.Bytes();
    bytes.resize(1084 + 3 * 1024);
    EXPECT_EQ(load.Load(bytes), 2);
  }
  {
    ModuleLoad load;  // a sample of 32,768 words does not fit 16-bit lengths
    ModFile file;
    file.samples[0] = Sample(32768, 1);
    EXPECT_EQ(load.Load(file.Bytes()), 3);
    EXPECT_EQ(load.song.InstrumentBlock, kNoBlock);
  }
  {
    ModuleLoad load;  // 32,767 words is the longest
    ModFile file;
    file.samples[0] = Sample(32767, 1);
    EXPECT_EQ(load.Load(file.Bytes()), 0);
    EXPECT_EQ(load.Sample(0).SampleLength, 65534u);
  }
}

TEST(ModLoad, StorageCeiling) {
  // Eight full patterns of 4 channels (5 bytes a cell, 21 a row) need 10,752 bytes; 600
  // paragraphs hold the instruments and about five patterns.
  ModFile file;
  file.orders[0] = 7;
  for (unsigned p = 0; p < 8; ++p) {
    for (unsigned row = 0; row < 64; ++row) {
      for (unsigned c = 0; c < 4; ++c) {
        std::uint8_t* cell = file.Cell(p, row, c);
        cell[0] = 0x11;
        cell[1] = 0xAC;
        cell[2] = 0x14;
        cell[3] = 0x44;
      }
    }
  }
  const std::vector<std::uint8_t> bytes = file.Bytes();
  {
    ModuleLoad load;
    load.LeaveBelowCeiling(600);
    EXPECT_EQ(load.Load(bytes), 3);
    EXPECT_EQ(load.song.PatternBlock, kNoBlock);
    EXPECT_EQ(load.song.InstrumentBlock, kNoBlock);
  }
  {
    ModuleLoad load;
    load.LeaveBelowCeiling(1000);
    EXPECT_EQ(load.Load(bytes), 0);
    EXPECT_EQ(load.song.PatternBytes, 8u * 64 * 21);
  }
}

TEST(ModLoad, InstrumentRecordsAtTheCeiling) {
  // 31 records with a sample each take 31 x 83 bytes: 100 paragraphs do not hold them.
  ModFile file;
  for (unsigned i = 0; i < 31; ++i) file.samples[i] = Sample(3, static_cast<std::uint8_t>(i));
  ModuleLoad load;
  load.LeaveBelowCeiling(100);
  EXPECT_EQ(load.Load(file.Bytes()), 3);
  EXPECT_EQ(load.song.InstrumentBlock, kNoBlock);
}

TEST(ModLoad, SongOnly) {
  ModuleLoad load;
  ModFile file;
  file.samples[0] = Sample(100, 42);
  std::uint8_t* cell = file.Cell(0, 0, 1);
  cell[2] = 0x0F;
  cell[3] = 0x03;
  ASSERT_EQ(load.Load(file.Bytes(), 0, /*skipSamples=*/1), 0);
  EXPECT_EQ(load.song.InstrumentBlock, kNoBlock);
  EXPECT_EQ(load.song.InstrumentCount, 31);
  // No records were built: every lookup finds none.
  EXPECT_EQ(InstrumentRecordAddress(load.song, 0), 0u);
  EXPECT_EQ(load.CardBytes(0, 4), std::vector<std::uint8_t>(4, 0));
  EXPECT_EQ(load.song.ModuleBytes, 1084u);  // the header, read before the patterns
  EXPECT_EQ(load.PackedRows(0, 0, 1), (std::vector<std::uint8_t>{0x41, 0x8F, 0x03, 0x00}));
}

}  // namespace
}  // namespace player
