// The MOD loader: tags, header facts, samples read after the patterns, placement and upload,
// pattern conversion, the failures, and the song-only load.
#include <gtest/gtest.h>

#include <utility>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "player/load/card.h"
#include "player/load/mod_finetune.h"
#include "tests/player/module_fixture.h"
#include "tests/player/play_fixture.h"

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

// A 15-sample module with one audible sample (detection wants one) and a tempo byte of 78h.
ModFile SoundtrackerFile() {
  ModFile file;
  file.soundtracker = true;
  file.restart = 0x78;
  for (ModSample& s : file.samples) s.volume = 0;
  file.samples[0] = Sample(50, 1);
  return file;
}

TEST(ModLoad, Tags) {
  struct Case {
    const char* tag;
    std::uint16_t error;
    std::uint16_t channels;
  };
  const Case cases[] = {
      // clang-format off
      {"M.K.", 0, 4}, {"M!K!", 0, 4}, {"FLT4", 0, 4}, {"OCTA", 0, 8}, {"6CHN", 0, 6},
      {"8CHN", 0, 8}, {"16CH", 0, 16}, {"32CH", 0, 32},
      {"M&K!", 0, 4}, {"FEST", 0, 4},  // His Master's Noise
      {"N.T.", 0, 4}, {"NSMS", 0, 4}, {"LARD", 0, 4},
      {"FLT8", 0, 8},                  // Startrekker: paired patterns (below)
      {"CD61", 0, 6}, {"CD81", 0, 8},  // Octalyser
      {"FA04", 0, 4}, {"FA06", 0, 6}, {"FA08", 0, 8},  // Digital Tracker
      {"TDZ1", 0, 1}, {"TDZ2", 0, 2}, {"TDZ3", 0, 3}, {"TDZ9", 0, 9},  // TakeTracker
      {"FA03", 4, 0}, {"FA09", 4, 0}, {"TDZ0", 4, 0}, {"CD71", 4, 0}, {"FLT6", 4, 0},
      {"M.K!", 4, 0}, {"xCHN", 4, 0}, {"1xCH", 4, 0}, {"    ", 4, 0},
      {"33CH", 3, 0},  // more channels than the model holds
      {"99CH", 3, 0},
      {"0CHN", 4, 0},  // no channels: no module
      // clang-format on
  };
  for (const Case& c : cases) {
    ModuleLoad load;
    ModFile file;
    file.tag = c.tag;
    file.channels = c.channels == 0 ? 4 : c.channels;
    file.samples[0] = Sample(100, 1);
    EXPECT_EQ(load.Load(file.Bytes()), c.error) << c.tag;
    if (c.error == 0) {
      EXPECT_EQ(load.song.Format, ModuleFormat::kMod) << c.tag;
      EXPECT_EQ(load.song.ChannelCount, c.channels) << c.tag;
      // Patterns of that many channels: the samples are found right after them.
      EXPECT_EQ(load.song.MissingBytes, 0u) << c.tag;
      EXPECT_EQ(load.CardBytes(0, 200), DataOf(file.samples[0], 200)) << c.tag;
    }
  }
}

// FLT8 stores each 8-channel pattern as two 4-channel ones, channels 0-3 first, and its
// order table counts the halves (0, 2, 4, ...).
TEST(ModLoad, StartrekkerEightChannelsArePairsOfFourChannelPatterns) {
  ModuleLoad load;
  ModFile file;
  file.tag = "FLT8";
  file.songLength = 3;
  file.orders[0] = 2;
  file.orders[1] = 0;
  file.orders[2] = 2;
  file.orders[127] = 3;                   // past the song: the file holds halves 0 to 3
  file.Put(0, 0, 0, 428, 1);              // pattern 0, channel 0
  file.Put(1, 0, 0, 214, 2);              // pattern 0, channel 4
  file.Put(2, 5, 3, 856, 1);              // pattern 1, channel 3
  file.Put(3, 63, 3, 320, 2, 0xC, 0x20);  // pattern 1, channel 7
  file.samples[0] = Sample(40, 9);
  ASSERT_EQ(file.SampleDataStart(), 1084u + 4 * 1024);
  ASSERT_EQ(load.Load(file.Bytes()), 0);
  const Song& song = load.song;
  EXPECT_EQ(song.ChannelCount, 8);
  EXPECT_EQ(song.ReferencedPatterns, 2);
  EXPECT_EQ(song.OrderCount, 3);
  EXPECT_EQ(song.OrderList[0], 1);
  EXPECT_EQ(song.OrderList[1], 0);
  EXPECT_EQ(song.OrderList[2], 1);
  EXPECT_EQ(load.PackedRows(0, 0, 1), (std::vector<std::uint8_t>{0x20, 0x40, 0x00, 0x24, 0x50, 0x01, 0x00}));
  EXPECT_EQ(load.PackedRows(1, 5, 1), (std::vector<std::uint8_t>{0x23, 0x30, 0x00, 0x00}));
  EXPECT_EQ(load.PackedRows(1, 63, 1), (std::vector<std::uint8_t>{0xA7, 0x45, 0x01, 0x20, 0x00}));
  EXPECT_EQ(song.UsedChannels, 8);
  EXPECT_EQ(load.CardBytes(0, 80), DataOf(file.samples[0], 80));
  EXPECT_TRUE(song.PatternTable[2].IsNull());
}

// The 15-sample layout: 600-byte header, four channels, no finetune, the tempo byte, loop
// starts in bytes with the part before a loop never played.
TEST(ModLoad, SoundtrackerLayout) {
  ModuleLoad load;
  ModFile file = SoundtrackerFile();
  file.title = "old song";
  file.songLength = 2;
  file.orders[0] = 1;
  file.orders[1] = 0;
  file.samples[0] = Sample(50, 1, /*loopStart bytes=*/30, /*loopLength words=*/20, /*finetune=*/0, 40, "st-01:strings");
  file.samples[1] = Sample(20, 100);  // no loop: all of it
  file.samples[14] = Sample(10, 50);  // the last of the 15
  file.Put(1, 0, 3, 428, 15);
  const std::vector<std::uint8_t> bytes = file.Bytes();
  ASSERT_EQ(file.SampleDataStart(), 600u + 2 * 1024);
  ASSERT_EQ(load.Load(bytes), 0);
  const Song& song = load.song;
  EXPECT_EQ(song.Format, ModuleFormat::kMod);
  EXPECT_EQ(std::string(song.SongName.data()), "old song");
  EXPECT_EQ(song.ChannelCount, 4);
  EXPECT_EQ(song.InstrumentCount, 15);
  EXPECT_EQ(song.OrderCount, 2);
  EXPECT_EQ(song.OrderList[0], 1);
  EXPECT_EQ(song.RestartOrder, 0);  // the byte is the tempo
  EXPECT_EQ(song.InitialTempo, 125);
  EXPECT_EQ(song.ModuleBytes, bytes.size());
  EXPECT_EQ(song.MissingBytes, 0u);
  EXPECT_TRUE(song.InstrumentTable[15].IsNull());
  EXPECT_EQ(load.PackedRows(1, 0, 1), (std::vector<std::uint8_t>{0x23, 0x40, 0x0E, 0x00}));

  // 100 bytes with a loop from byte 30 of 40 bytes: the first 30 are passed over.
  SampleRecord s = load.Sample(0);
  EXPECT_EQ(std::string(load.Instrument(0).InstrumentName.data()), "st-01:strings");
  EXPECT_EQ(s.SampleLength, 70u);
  EXPECT_EQ(s.LoopStart, 0u);
  EXPECT_EQ(s.SampleEnd, 40u);
  EXPECT_EQ(s.LoopType, 1);
  EXPECT_EQ(s.DefaultVolume, 40);
  EXPECT_EQ(s.MiddleCRate, 8363);
  std::vector<std::uint8_t> heard = DataOf(file.samples[0], 70);
  EXPECT_EQ(load.CardBytes(s.CardAddress, 40), std::vector<std::uint8_t>(heard.begin() + 30, heard.begin() + 70));
  s = load.Sample(1);
  EXPECT_EQ(s.SampleLength, 40u);
  EXPECT_EQ(load.CardBytes(s.CardAddress, 40), DataOf(file.samples[1], 40));
  s = load.Sample(14);
  EXPECT_EQ(load.CardBytes(s.CardAddress, 20), DataOf(file.samples[14], 20));
}

// Byte 471: 78h (and 0) is the vertical-blank rate; other values set the CIA timer to
// (240 - t) x 122 counts of 709,379 Hz.
TEST(ModLoad, SoundtrackerTempoByte) {
  const std::pair<std::uint8_t, std::uint8_t> cases[] = {
      // clang-format off
      {0x78, 125}, {0x00, 125},
      {0x50, 91},    // 709,379 x 125 / (50 x 122 x 160) = 90.9
      {0x96, 162},   // ... / (50 x 122 x 90) = 161.5
      {0x20, 70},    // ... / (50 x 122 x 208) = 69.9
      {220, 255},    // 727: more than the tempo byte holds
      // clang-format on
  };
  for (const auto& [byte, tempo] : cases) {
    ModuleLoad load;
    ModFile file = SoundtrackerFile();
    file.restart = byte;
    ASSERT_EQ(load.Load(file.Bytes()), 0) << int{byte};
    EXPECT_EQ(load.song.InitialTempo, tempo) << int{byte};
  }
}

// Without a tag, only what passes the strict test of the 15-sample layout is a module.
TEST(ModLoad, SoundtrackerTestRefusesWhatIsNotOne) {
  struct Case {
    const char* what;
    std::function<void(ModFile&, std::vector<std::uint8_t>&)> change;
    std::uint16_t error;
  };
  const Case cases[] = {
      {"a plain one", [](ModFile&, std::vector<std::uint8_t>&) {}, 0},
      {"a finetune byte", [](ModFile&, std::vector<std::uint8_t>& b) { b[20 + 30 * 3 + 24] = 1; }, 4},
      {"a volume past 64", [](ModFile&, std::vector<std::uint8_t>& b) { b[20 + 30 * 5 + 25] = 65; }, 4},
      {"a loop start past the sample", [](ModFile&, std::vector<std::uint8_t>& b) { b[20 + 27] = 101; }, 4},
      {"no sample with sound", [](ModFile&, std::vector<std::uint8_t>& b) { b[20 + 25] = 0; }, 4},
      {"an order count of 0", [](ModFile&, std::vector<std::uint8_t>& b) { b[470] = 0; }, 4},
      {"a pattern number of 64", [](ModFile&, std::vector<std::uint8_t>& b) { b[472 + 100] = 64; }, 4},
      {"a tempo past 220", [](ModFile&, std::vector<std::uint8_t>& b) { b[471] = 221; }, 4},
      {"a title that is not text", [](ModFile&, std::vector<std::uint8_t>& b) { std::fill_n(b.begin(), 6, 0x01); }, 4},
      {"five noisy title bytes", [](ModFile&, std::vector<std::uint8_t>& b) { std::fill_n(b.begin(), 5, 0xE9); }, 0},
      {"a sample number past 15 in a few cells",
       [](ModFile&, std::vector<std::uint8_t>& b) {
         for (std::size_t at = 600; at < 600 + 15 * 4; at += 4) b[at] = 0x10;  // 15 of the 121 cells in view
       },
       0},
      {"many cells that are no notes",
       [](ModFile&, std::vector<std::uint8_t>& b) {
         for (std::size_t at = 600; at < 600 + 16 * 4; at += 4) b[at] = 0x0F;  // period 3840 in 16 cells
       },
       4},
  };
  for (const Case& c : cases) {
    ModuleLoad load;
    ModFile file = SoundtrackerFile();
    std::vector<std::uint8_t> bytes = file.Bytes();
    c.change(file, bytes);
    EXPECT_EQ(load.Load(bytes), c.error) << c.what;
  }
}

// Random data shaped like the 15-sample header (volumes, no finetune, small pattern numbers)
// is still refused: its names or its first pattern's cells give it away.
TEST(ModLoad, RandomDataWithAPlausibleSoundtrackerHeaderIsRefused) {
  std::mt19937 random(20);
  const auto bytes = [&random](std::size_t n) {
    std::vector<std::uint8_t> b(n);
    for (std::uint8_t& x : b) x = static_cast<std::uint8_t>(random());
    return b;
  };
  for (int round = 0; round < 200; ++round) {
    std::vector<std::uint8_t> b = bytes(3000);
    const bool textNames = round % 2 == 0;  // then only the cells are random
    if (textNames) std::fill_n(b.begin(), 20 + 15 * 30, 'a');
    for (unsigned i = 0; i < 15; ++i) {
      const std::size_t h = 20 + 30 * i;
      b[h + 22] = 0;  // up to 255 words
      b[h + 24] = 0;
      b[h + 25] = static_cast<std::uint8_t>(random() % 65);
      b[h + 26] = 0;
      b[h + 27] = 0;
      b[h + 28] = 0;
    }
    b[470] = static_cast<std::uint8_t>(1 + random() % 128);
    b[471] = 0x78;
    for (std::size_t i = 472; i < 600; ++i) b[i] = static_cast<std::uint8_t>(random() % 64);
    ModuleLoad load;
    EXPECT_EQ(load.Load(b), 4) << "round " << round;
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
  file.samples[3] = Sample(30, 7);         // one-word loop: none
  file.samples[4] = Sample(1, 9);          // one word: also skipped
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
    EXPECT_EQ(load.PackedRows(0, 0, 1),
              (std::vector<std::uint8_t>{0x40, static_cast<std::uint8_t>(command | 0x80), 0x20, 0x00}));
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

// Files that end before their headers say: what is there loads, what is missing is silence.
TEST(ModCutShort, InASample) {
  ModuleLoad load;
  ModFile file;
  file.samples[0] = Sample(100, 1);  // whole
  file.samples[1] = Sample(50, 60);  // 30 of its 100 bytes are there
  file.samples[2] = Sample(20, 90);  // none of it
  file.cutFromEnd = 70 + 40;
  const std::vector<std::uint8_t> bytes = file.Bytes();
  ASSERT_EQ(load.Load(bytes), 0);
  const Song& song = load.song;
  EXPECT_EQ(song.ModuleBytes, bytes.size());
  EXPECT_EQ(song.DescribedBytes, bytes.size() + 110);
  EXPECT_EQ(song.MissingBytes, 110u);
  EXPECT_EQ(load.Sample(0).SampleLength, 200u);
  const SampleRecord s = load.Sample(1);
  EXPECT_EQ(s.SampleLength, 30u);
  EXPECT_EQ(s.SampleEnd, 30u);
  std::vector<std::uint8_t> expected = DataOf(file.samples[1], 30);
  expected.push_back(expected.back());  // the loop-end fix after the last byte there
  EXPECT_EQ(load.CardBytes(s.CardAddress, 31), expected);
  EXPECT_EQ(load.Instrument(2).SampleCount, 0);  // nothing to play: silent
  EXPECT_EQ(load.Instrument(3).SampleCount, 0);
}

TEST(ModCutShort, InALoop) {
  struct Case {
    const char* what;
    std::uint32_t present;  // of the sample's 200 bytes; its loop runs from 40 to 100
    std::uint32_t sampleEnd;
    std::uint8_t loopType;
  };
  const Case cases[] = {
      {"past the loop", 150, 100, 1},
      {"inside the loop: it ends there", 70, 70, 1},
      {"two bytes into the loop: no loop left", 42, 42, 0},
      {"before the loop", 30, 30, 0},
  };
  for (const Case& c : cases) {
    ModuleLoad load;
    ModFile file;
    file.samples[0] = Sample(100, 1, /*loopStart=*/20, /*loopLength=*/30);
    file.cutFromEnd = 200 - c.present;
    ASSERT_EQ(load.Load(file.Bytes()), 0) << c.what;
    const SampleRecord s = load.Sample(0);
    EXPECT_EQ(s.SampleLength, c.present) << c.what;
    EXPECT_EQ(s.SampleEnd, c.sampleEnd) << c.what;
    EXPECT_EQ(s.LoopStart, 40u) << c.what;
    EXPECT_EQ(s.LoopType, c.loopType) << c.what;
    EXPECT_EQ(load.song.MissingBytes, 200 - c.present) << c.what;
  }
}

TEST(ModCutShort, InTheLastPattern) {
  ModuleLoad load;
  ModFile file;
  file.orders[0] = 1;
  file.samples[0] = Sample(100, 1);
  file.Put(1, 0, 0, 428, 1);
  file.Put(1, 10, 0, 214, 1);
  file.Put(1, 10, 3, 856, 1);  // in the part that is cut off
  file.Put(1, 40, 0, 320, 1);
  std::vector<std::uint8_t> bytes = file.Bytes();
  bytes.resize(1084 + 1024 + 10 * 16 + 8);  // in row 10, after its first two cells
  ASSERT_EQ(load.Load(bytes), 0);
  EXPECT_EQ(load.song.ModuleBytes, bytes.size());
  EXPECT_EQ(load.song.MissingBytes, 1024u - 168 + 200);
  EXPECT_EQ(load.PackedRows(1, 0, 1), (std::vector<std::uint8_t>{0x20, 0x40, 0x00, 0x00}));
  EXPECT_EQ(load.PackedRows(1, 10, 1), (std::vector<std::uint8_t>{0x20, 0x50, 0x00, 0x00}));
  EXPECT_EQ(load.PackedRows(1, 11, 53), std::vector<std::uint8_t>(53, 0x00));  // empty rows
  EXPECT_EQ(load.Instrument(0).SampleCount, 0);                                // its data was after the patterns
}

TEST(ModCutShort, InTheHeaderIsRefused) {
  struct Case {
    const char* what;
    ModFile file;
    std::size_t keep;
  };
  const Case cases[] = {
      {"a tagged module without its tag", ModFile{}, 1083},
      {"a tagged module cut in its sample headers", ModFile{}, 300},
      {"a 15-sample module cut in its order table", SoundtrackerFile(), 599},
  };
  for (Case c : cases) {
    ModuleLoad load;
    std::vector<std::uint8_t> bytes = c.file.Bytes();
    bytes.resize(c.keep);
    EXPECT_EQ(load.Load(bytes), 4) << c.what;  // nothing in what is there says "module"
    EXPECT_EQ(load.song.PatternBlock, kNoBlock) << c.what;
  }
  {
    ModuleLoad load;  // a 15-sample module's header is whole at 600 bytes: cut in its patterns
    ModFile file = SoundtrackerFile();
    std::vector<std::uint8_t> bytes = file.Bytes();
    bytes.resize(700);
    EXPECT_EQ(load.Load(bytes), 0);
    EXPECT_EQ(load.song.MissingBytes, 1024u - 100 + 100);
  }
}

class ModPlay : public play_testing::FilePlay {
 protected:
  // The card frequency of voice k after each of the next `ticks` ticks.
  std::vector<int> Frequencies(unsigned k, unsigned ticks) {
    std::vector<int> f;
    for (unsigned t = 0; t < ticks; ++t) {
      StepTick();
      StepInterrupts(5);
      f.push_back(Voice(static_cast<int>(k)).frequency);
    }
    return f;
  }
};

// The first Soundtracker's two commands: 1xy arpeggio, 2 pitch bend (20y up, 2x0 down); a
// sample cut short plays as far as its data goes.
TEST_F(ModPlay, SoundtrackerPlaysItsNotes) {
  ModFile file = SoundtrackerFile();
  file.samples[0] = Sample(200, 1, /*loopStart bytes=*/0, /*loopLength=*/200);
  file.samples[1] = Sample(300, 50);
  file.Put(0, 0, 0, 428, 1, 0x1, 0x47);  // C-4, arpeggio +4, +7
  file.Put(0, 0, 1, 428, 2, 0x2, 0x03);  // C-4, bend up by 3 a tick
  file.Put(0, 0, 2, 428, 2, 0x2, 0x30);  // C-4, bend down by 3 a tick
  file.cutFromEnd = 500;                 // sample 2 has 100 of its 600 bytes
  ASSERT_EQ(Load(file.Bytes()), kLoaded);
  const SampleRecord first = ReadSampleRecord(m.Mem(), SampleRecordAddress(player.CurrentSong(), m.Mem(), 0, 0));
  const SampleRecord second = ReadSampleRecord(m.Mem(), SampleRecordAddress(player.CurrentSong(), m.Mem(), 1, 0));
  ASSERT_EQ(second.SampleEnd, 100u);
  StartAtRowZero();
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(player.GetChannelNote(static_cast<std::uint16_t>(k)), 0) << k;  // C
    EXPECT_EQ(player.GetChannelOctave(static_cast<std::uint16_t>(k)), 4) << k;
    EXPECT_EQ(Voice(k).control & 0x03, 0) << k;  // playing
  }
  EXPECT_EQ(Voice(0).start >> 9, first.CardAddress);
  EXPECT_EQ(Voice(1).start >> 9, second.CardAddress);
  EXPECT_EQ(Voice(1).end >> 9, second.CardAddress + 100);  // where its data ends
  const int c4 = Voice(0).frequency;
  const std::vector<int> arpeggio = Frequencies(0, 5);
  // Ticks 1..5: E, G, C, E, G (the arpeggio cycles from tick 0's C).
  const auto near = [](int f, double want) { return std::abs(f - want) <= want * 0.004; };
  EXPECT_TRUE(near(arpeggio[0], c4 * std::pow(2.0, 4 / 12.0))) << arpeggio[0];
  EXPECT_TRUE(near(arpeggio[1], c4 * std::pow(2.0, 7 / 12.0))) << arpeggio[1];
  EXPECT_EQ(arpeggio[2], c4);
  EXPECT_EQ(arpeggio[3], arpeggio[0]);
  // After five ticks of bending: 20y has risen, 2x0 has fallen.
  EXPECT_GT(Voice(1).frequency, c4);
  EXPECT_LT(Voice(2).frequency, c4);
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
