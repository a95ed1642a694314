// The load frame: detection, the short-file rules, the result codes, the blocks and their
// release, loads at an offset, the storage ceiling and the row packer's byte layouts.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "player/load/detect.h"
#include "player/load/load_frame.h"
#include "tests/player/module_fixture.h"

namespace player {
namespace {

using testing::Bytes;
using testing::LoadFixture;
using testing::PutText;
using testing::Ramp;
using testing::S3mBuilder;

Bytes HeaderWith(std::size_t at, const std::string& text) {
  Bytes b(1084, 0);
  PutText(b, at, text);
  return b;
}

TEST(Detection, SignatureTable) {
  struct Case {
    std::size_t at;
    const char* text;
    ModuleFormat format;
    std::uint16_t channels;
  };
  const Case cases[] = {
      // clang-format off
      {1080, "M.K.", ModuleFormat::kMod, 4},
      {1080, "M!K!", ModuleFormat::kMod, 4},
      {1080, "FLT4", ModuleFormat::kMod, 4},
      {1080, "OCTA", ModuleFormat::kMod, 8},
      {1080, "6CHN", ModuleFormat::kMod, 6},
      {1080, "16CH", ModuleFormat::kMod, 16},
      {1080, "32CH", ModuleFormat::kMod, 32},
      {1080, "FLT8", ModuleFormat::kMod, 8},
      {1080, "CD81", ModuleFormat::kMod, 8},
      {1080, "FA06", ModuleFormat::kMod, 6},
      {1080, "TDZ2", ModuleFormat::kMod, 2},
      {1080, "N.T.", ModuleFormat::kMod, 4},
      {1080, "xCHN", ModuleFormat::kNone, 0},   // the count must be digits
      {1080, "1xCH", ModuleFormat::kNone, 0},
      {44, "SCRM", ModuleFormat::kS3m, 0},
      {0, "Extended Module:", ModuleFormat::kXm, 0},
      {0, "Extended Module ", ModuleFormat::kNone, 0},
      // clang-format on
  };
  for (const Case& c : cases) {
    const Detection d = DetectModuleFormat(HeaderWith(c.at, c.text), 1084);
    EXPECT_EQ(d.format, c.format) << c.text;
    EXPECT_EQ(d.channels, c.channels) << c.text;
  }
}

TEST(Detection, ModTagWinsOverScrmAndShortHeadersSkipModTags) {
  Bytes both = HeaderWith(1080, "M.K.");
  PutText(both, 44, "SCRM");
  EXPECT_EQ(DetectModuleFormat(both, 1084).format, ModuleFormat::kMod);
  EXPECT_EQ(DetectModuleFormat(both, 1083).format, ModuleFormat::kS3m);
}

TEST(Detection, PairedAndFifteenSampleVariants) {
  EXPECT_EQ(DetectModuleFormat(HeaderWith(1080, "FLT8"), 1084).modVariant, ModVariant::kPairedPatterns);
  EXPECT_EQ(DetectModuleFormat(HeaderWith(1080, "OCTA"), 1084).modVariant, ModVariant::kTagged);
  // A 15-sample header: a sample with sound, one order; everything else zero.
  Bytes st(1084, 0);
  st[20 + 23] = 10;  // 10 words
  st[20 + 25] = 64;
  st[470] = 1;
  const Detection d = DetectModuleFormat(st, 1084);
  EXPECT_EQ(d.format, ModuleFormat::kMod);
  EXPECT_EQ(d.modVariant, ModVariant::kSoundtracker);
  EXPECT_EQ(d.channels, 4);
  EXPECT_EQ(DetectModuleFormat(st, 600).modVariant, ModVariant::kSoundtracker);  // its header is all it needs
  EXPECT_EQ(DetectModuleFormat(st, 599).format, ModuleFormat::kNone);
  // A tag at 1080 wins: these bytes are a 31-sample module's.
  PutText(st, 1080, "M.K.");
  EXPECT_EQ(DetectModuleFormat(st, 1084).modVariant, ModVariant::kTagged);
}

// Random data is no module: no signature, and the 15-sample test finds nothing in it.
TEST(Detection, RandomDataIsNoModule) {
  std::mt19937 random(7);
  for (int round = 0; round < 5000; ++round) {
    Bytes b(1084);
    for (std::uint8_t& x : b) x = static_cast<std::uint8_t>(random());
    EXPECT_EQ(DetectModuleFormat(b, 1084).format, ModuleFormat::kNone) << round;
  }
}

TEST(LoadErrorText, TextsOfTheCodes) {
  EXPECT_STREQ(LoadErrorText(1), "File not found");
  EXPECT_STREQ(LoadErrorText(2), "File read error");
  EXPECT_STREQ(LoadErrorText(3), "Out of memory");
  EXPECT_STREQ(LoadErrorText(4), "Unknown module format");
  EXPECT_STREQ(LoadErrorText(5), "Unknown module version");
  EXPECT_STREQ(LoadErrorText(0), "");
}

class Frame : public LoadFixture {};

TEST_F(Frame, MissingFileIsOneAndKeepsModuleBytes) {
  player.CurrentSong().ModuleBytes = 1234;
  EXPECT_EQ(player.LoadModule("NOSUCH.S3M", 0, false), kFileNotFound);
  EXPECT_EQ(player.CurrentSong().ModuleBytes, 1234u);
  EXPECT_EQ(player.CurrentSong().PatternBlock, kNoBlock);
}

TEST_F(Frame, ShortFilesGiveTwoWithASignatureAndFourWithout) {
  Bytes s3m(100, 0);
  PutText(s3m, 44, "SCRM");
  Bytes xm(100, 0);
  PutText(xm, 0, "Extended Module:");
  Bytes mod(1083, 0);  // one byte short of the tag's end
  PutText(mod, 1080, "M.K");
  EXPECT_EQ(Load(s3m), kFileReadError);
  EXPECT_EQ(player.CurrentSong().ModuleBytes, 0u);
  EXPECT_EQ(Load(xm), kFileReadError);
  EXPECT_EQ(Load(mod), kUnknownFormat);
  EXPECT_EQ(Load(Bytes{}), kUnknownFormat);
  // A short file after a full S3M load does not see the old header's signature.
  ASSERT_EQ(Load(S3mBuilder{}.Build()), kLoaded);
  player.FreeModule();
  EXPECT_EQ(Load(Bytes(50, 0)), kUnknownFormat);
}

TEST_F(Frame, UnknownFormatGivesBackNothingTaken) {
  const auto before = m.DosServices().AllocateMemory(0xFFFF).value;
  EXPECT_EQ(Load(Bytes(2000, 0x55)), kUnknownFormat);
  EXPECT_EQ(m.DosServices().AllocateMemory(0xFFFF).value, before);
}

TEST_F(Frame, FailedLoadGivesBackItsBlocks) {
  // Patterns of three full entries a row (1,088 bytes each) overflow the few paragraphs left
  // below the storage ceiling once the instruments have their block.
  S3mBuilder b;
  b.instruments = {S3mBuilder::Instrument::Of(Ramp(16))};
  Bytes pattern;
  for (int row = 0; row < 64; ++row) {
    for (std::uint8_t ch = 0; ch < 3; ++ch) {
      pattern.insert(pattern.end(), {static_cast<std::uint8_t>(0xE0 | ch), 0x40, 1, 0x20, 1, 6});
    }
    pattern.push_back(0);
  }
  b.patterns = {pattern, pattern, pattern};
  b.orders = {0, 1, 2, 0xFF};
  Bytes file = b.Build();
  const std::uint32_t take = kStorageCeiling - (machine::Dos::kFirstFreeParagraph + 1) - 150 - 1;
  ASSERT_TRUE(m.DosServices().AllocateMemory(static_cast<std::uint16_t>(take)).Ok());
  const auto before = m.DosServices().AllocateMemory(0xFFFF).value;
  EXPECT_EQ(Load(file), kOutOfMemory);
  EXPECT_EQ(player.CurrentSong().InstrumentBlock, kNoBlock);
  EXPECT_EQ(player.CurrentSong().PatternBlock, kNoBlock);
  EXPECT_EQ(player.CurrentSong().ModuleBytes, 0u);
  EXPECT_EQ(m.DosServices().AllocateMemory(0xFFFF).value, before);
}

TEST_F(Frame, FreeModuleTwiceReleasesOnce) {
  const auto before = m.DosServices().AllocateMemory(0xFFFF).value;
  ASSERT_EQ(Load(S3mBuilder{}.Build()), kLoaded);
  EXPECT_NE(player.CurrentSong().PatternBlock, kNoBlock);
  EXPECT_LT(m.DosServices().AllocateMemory(0xFFFF).value, before);
  player.FreeModule();
  EXPECT_EQ(player.CurrentSong().PatternBlock, kNoBlock);
  EXPECT_EQ(player.CurrentSong().InstrumentBlock, kNoBlock);
  EXPECT_EQ(m.DosServices().AllocateMemory(0xFFFF).value, before);
  // Another block taken meanwhile must survive the second call.
  const machine::DosResult other = m.DosServices().AllocateMemory(16);
  ASSERT_TRUE(other.Ok());
  player.FreeModule();
  EXPECT_EQ(m.DosServices().FreeMemory(static_cast<std::uint16_t>(other.value)).error, 0);
}

TEST_F(Frame, FreeModuleWithoutASongDoesNothing) {
  const auto before = m.DosServices().AllocateMemory(0xFFFF).value;
  player.FreeModule();
  EXPECT_EQ(m.DosServices().AllocateMemory(0xFFFF).value, before);
}

TEST_F(Frame, LoadAtAnOffsetSeeksFromItAndCountsFromIt) {
  S3mBuilder b;
  b.instruments.push_back(S3mBuilder::Instrument::Of(testing::Ramp(100)));
  const Bytes file = b.Build();
  WriteFile("PACKED.DAT", file, 777);
  ASSERT_EQ(player.LoadModule("PACKED.DAT", 777, false), kLoaded);
  EXPECT_STREQ(player.CurrentSong().SongName.data(), "test song");
  // The last read ends at the sample's end.
  EXPECT_EQ(player.CurrentSong().ModuleBytes, b.sampleAt[0] + 100);
  EXPECT_EQ(player.GetSampleLength(0, 0), 100u);
}

// The row packer on its own, writing into a block of the machine.
class RowPacker : public LoadFixture {
 protected:
  RowPacker() : load(m, song, state, gus, link) { EXPECT_TRUE(load.patterns.Take(load, song.PatternBlock)); }
  Bytes Written() {
    const std::uint32_t start = std::uint32_t{song.PatternBlock} * 16;
    return Bytes(m.Mem().Pointer(start), m.Mem().Pointer(start) + song.PatternBytes);
  }
  Song song;
  LoadState state;
  GusConfig gus;
  PlaybackLink link;
  LoadContext load;
};

TEST_F(RowPacker, ByteLayouts) {
  struct Case {
    const char* what;
    unsigned channel;
    PatternCell cell;
    Bytes packed;
  };
  const Case cases[] = {
      // clang-format off
      {"note, instrument 0, set speed 6 on channel 2", 2, {0x40, 0x00, 0x0F, 0x06, 0xFF},
       {0x62, 0x40, 0x00, 0x8F, 0x06, 0x00}},
      // clang-format on
      {"volume slide with parameter 0 on channel 0", 0, {0xFF, 0xFF, 0x0A, 0x00, 0xFF}, {0x40, 0x0A, 0x00}},
      {"a parameter without a command", 5, {0xFF, 0xFF, 0x7F, 0x33, 0xFF}, {0x45, 0xFF, 0x33, 0x00}},
      {"an instrument alone stores the note byte too", 1, {0xFF, 0x03, 0x7F, 0x00, 0xFF}, {0x21, 0xFF, 0x03, 0x00}},
      {"volume 0 on channel 31", 31, {0xFF, 0xFF, 0x7F, 0x00, 0x00}, {0x9F, 0x00, 0x00}},
      {"everything", 3, {0x31, 0x07, 0x01, 0x20, 0x30}, {0xE3, 0x31, 0x07, 0x81, 0x20, 0x30, 0x00}},
      {"the empty row", 0, PatternCell{}, {0x00}},
  };
  for (const Case& c : cases) {
    const std::uint32_t before = song.PatternBytes;
    song.RowBuffer[c.channel] = c.cell;
    ASSERT_TRUE(load.PackRow()) << c.what;
    const Bytes all = Written();
    EXPECT_EQ(Bytes(all.begin() + before, all.end()), c.packed) << c.what;
    EXPECT_EQ(song.RowBuffer[c.channel], PatternCell{}) << c.what << ": the cell is emptied";
  }
  EXPECT_EQ(song.UsedChannels, 32);
}

TEST_F(RowPacker, UsedChannelsCountsChannelsWithData) {
  for (unsigned row = 0; row < 4; ++row) {
    for (unsigned c = 0; c < 6; ++c) song.RowBuffer[c].Note = 0x40;  // channels 6 and 7 stay empty
    ASSERT_TRUE(load.PackRow());
  }
  EXPECT_EQ(song.UsedChannels, 6);
  EXPECT_EQ(song.PatternBytes, 4u * (6 * 3 + 1));
}

TEST_F(RowPacker, ARowThatWouldCrossTheCeilingIsOutOfMemory) {
  // Move the write position to 5 bytes below the ceiling, then pack a 7-byte row.
  const std::uint32_t room = load.patterns.LimitLinear() - load.patterns.Linear();
  ASSERT_NE(load.patterns.Claim(load, room - 5), 0u);
  song.RowBuffer[0] = {0x40, 0x00, 0x0F, 0x06, 0xFF};
  const Bytes below(m.Mem().Pointer(load.patterns.LimitLinear()), m.Mem().Pointer(load.patterns.LimitLinear()) + 16);
  EXPECT_FALSE(load.PackRow());
  EXPECT_EQ(state.LoadStatus, kOutOfMemory);
  EXPECT_EQ(Bytes(m.Mem().Pointer(load.patterns.LimitLinear()), m.Mem().Pointer(load.patterns.LimitLinear()) + 16),
            below);
}

}  // namespace
}  // namespace player
