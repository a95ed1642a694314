// The XM loader: the version check, header facts, patterns of any length, instruments with
// envelope blocks and samples, delta decoding into card memory across 64 KB pieces, bank
// placement with the 16-bit fallback, the failures and the song-only load.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "player/load/mod_finetune.h"
#include "tests/player/module_fixture.h"
#include "tests/player/play_fixture.h"

namespace player {
namespace {

using testing::DeltaEncode16;
using testing::DeltaEncode8;
using testing::FirstDifference;
using testing::ModuleLoad;
using testing::Put16;
using testing::XmFile;
using testing::XmInstrument;
using testing::XmPattern;
using testing::XmSample;

// A sample of the given stored bytes and type byte.
XmSample Xs(std::vector<std::uint8_t> data, std::uint8_t type = 0) {
  XmSample s;
  s.data = std::move(data);
  s.type = type;
  return s;
}

TEST(XmLoad, VersionCheck) {
  const std::pair<std::uint16_t, std::uint16_t> cases[] = {{0x0101, 5}, {0x0000, 5}, {0x0102, 0},
                                                           {0x0103, 0}, {0x0104, 0}, {0x0105, 0}};
  for (const auto& [version, error] : cases) {
    ModuleLoad load;
    XmFile file;
    file.version = version;
    EXPECT_EQ(load.Load(file.Bytes()), error) << std::hex << version;
    EXPECT_EQ(load.song.Format, ModuleFormat::kXm);
  }
}

TEST(XmLoad, HeaderFactsAndFixedValues) {
  ModuleLoad load;
  load.song.SongName.fill('?');
  XmFile file;
  file.name = "a name of more than twenty";
  file.orders = {1, 0, 1, 3};
  file.patterns = {XmPattern{}, XmPattern{}, XmPattern{}, XmPattern{}};
  file.restart = 2;
  file.channels = 12;
  file.flags = 0x0003;
  file.tempo = 0x0105;  // low bytes only
  file.bpm = 0x0190;
  ASSERT_EQ(load.Load(file.Bytes()), 0);
  const Song& song = load.song;
  EXPECT_EQ(std::string(song.SongName.data()), "a name of more than ");
  for (unsigned i = 20; i < 29; ++i) EXPECT_EQ(song.SongName[i], 0) << i;
  EXPECT_EQ(song.OrderCount, 4);
  EXPECT_EQ(song.OrderList[3], 3);
  EXPECT_EQ(song.ReferencedPatterns, 4);
  EXPECT_EQ(song.RestartOrder, 2);
  EXPECT_EQ(song.ChannelCount, 12);
  EXPECT_EQ(song.PatternCount, 4);
  EXPECT_EQ(song.InstrumentCount, 0);
  EXPECT_EQ(song.LinearFrequencies, 1);
  EXPECT_EQ(song.InitialSpeed, 5);
  EXPECT_EQ(song.InitialTempo, 0x90);
  EXPECT_EQ(song.GlobalVolume, 64);
  EXPECT_EQ(song.PeriodCeiling, 0x6B00u);
  EXPECT_EQ(song.PeriodFloor, 4u);
  EXPECT_EQ(song.Stereo, 1);
  EXPECT_EQ(song.FastVolumeSlides, 0);
  EXPECT_EQ(song.XmInstrumentRules, 1);
  EXPECT_EQ(song.XmOffsetRule, 1);
  EXPECT_EQ(song.S3mTempoRule, 0);
  const std::array<std::uint8_t, 4> pans = {0, 2, 2, 0};
  for (unsigned c = 0; c < 32; ++c) EXPECT_EQ(song.ChannelPan[c], pans[c % 4]) << c;
  // No instruments: the load ends after the patterns and ModuleBytes adds nothing.
  EXPECT_EQ(song.ModuleBytes, 0u);
  EXPECT_EQ(song.InstrumentBlock, kNoBlock);

  ModuleLoad linear;
  file.flags = 2;
  ASSERT_EQ(linear.Load(file.Bytes()), 0);
  EXPECT_EQ(linear.song.LinearFrequencies, 0);
}

TEST(XmLoad, PatternLengthsAndStorage) {
  ModuleLoad load;
  XmFile file;
  file.orders = {0, 1, 2, 3};
  XmPattern rows32;
  rows32.rows = 32;
  rows32.packed = std::vector<std::uint8_t>(32 * 4, 0x80);  // every cell empty
  XmPattern packedEmpty;                                    // packed size 0: 64 empty rows
  XmPattern rows256;
  rows256.rows = 256;
  XmPattern longHeader;  // a header of 20 bytes: the rest is passed over
  longHeader.headerLength = 20;
  longHeader.rows = 2;
  longHeader.packed = {0x81, 0x31};
  XmPattern unused;  // pattern 4: past the highest order entry, so not stored
  unused.rows = 16;
  unused.packed = {0x83, 0x31, 0x01};
  file.patterns = {rows32, packedEmpty, rows256, longHeader, unused};
  ASSERT_EQ(load.Load(file.Bytes()), 0);
  const Song& song = load.song;
  EXPECT_EQ(song.PatternLastRow[0], 31);
  EXPECT_EQ(song.PatternLastRow[1], 63);
  EXPECT_EQ(song.PatternLastRow[2], 255);
  EXPECT_EQ(song.PatternLastRow[3], 1);
  EXPECT_EQ(song.PatternLastRow[4], 15);  // set for every pattern the file holds
  EXPECT_EQ(load.PackedRows(0, 0, 32), std::vector<std::uint8_t>(32, 0));
  EXPECT_EQ(load.PackedRows(1, 0, 64), std::vector<std::uint8_t>(64, 0));
  EXPECT_EQ(load.PackedRows(2, 0, 256), std::vector<std::uint8_t>(256, 0));
  EXPECT_EQ(load.PackedRows(3, 0, 2), (std::vector<std::uint8_t>{0x20, 0x40, 0xFF, 0x00, 0x00}));
  // Rows are stored back to back: each pattern starts where the one before ended.
  EXPECT_EQ(song.PatternTable[1].ToLinear(), song.PatternTable[0].ToLinear() + 32);
  EXPECT_EQ(song.PatternTable[2].ToLinear(), song.PatternTable[1].ToLinear() + 64);
  EXPECT_EQ(song.PatternTable[3].ToLinear(), song.PatternTable[2].ToLinear() + 256);
  EXPECT_EQ(song.PatternBytes, 32u + 64 + 256 + 5);
  EXPECT_EQ(song.UsedChannels, 1);
  for (unsigned p = 4; p < 256; ++p) EXPECT_TRUE(song.PatternTable[p].IsNull()) << p;
}

TEST(XmLoad, OrderedPatternMissingFromTheFile) {
  ModuleLoad load;
  XmFile file;
  file.orders = {0, 5};
  ASSERT_EQ(load.Load(file.Bytes()), 0);
  EXPECT_EQ(load.song.ReferencedPatterns, 6);
  EXPECT_TRUE(load.song.PatternTable[5].IsNull());
  EXPECT_EQ(load.song.PatternLastRow[5], 63);  // plays as 64 empty rows
}

TEST(XmLoad, CellsOfARow) {
  ModuleLoad load;
  XmFile file;
  file.channels = 5;
  XmPattern p;
  p.rows = 3;
  p.packed = {
      0x83, 0x31, 0x01,              // row 0, ch 0: C-4, instrument 0
      0x98, 0x05, 0x20,              // ch 1: 520
      0x90, 0x37,                    // ch 2: arpeggio 37
      0x80,                          // ch 3: empty
      0x3D, 0x02, 0x20, 0x0C, 0x30,  // ch 4 unpacked: note 61, instr 1, volume 10h, C30 stays
      0x80, 0x80, 0x80, 0x80,        // row 1: four empty cells, and the data ends early
  };
  file.patterns = {p};
  ASSERT_EQ(load.Load(file.Bytes()), 0);
  EXPECT_EQ(load.PackedRows(0, 0, 1), (std::vector<std::uint8_t>{0x20, 0x40, 0x00,                    // ch 0
                                                                 0x41, 0x85, 0x20,                    // ch 1
                                                                 0x42, 0x80, 0x37,                    // ch 2
                                                                 0xE4, 0x50, 0x01, 0x8C, 0x30, 0x10,  // ch 4
                                                                 0x00}));
  EXPECT_EQ(load.PackedRows(0, 1, 2), (std::vector<std::uint8_t>{0x00, 0x00}));
  EXPECT_EQ(load.song.UsedChannels, 5);
}

TEST(XmLoad, CountsPastTheModel) {
  struct Case {
    const char* what;
    std::function<void(XmFile&)> edit;
    std::uint16_t error;
  };
  const Case cases[] = {
      {"32 channels", [](XmFile& f) { f.channels = 32; }, 0},
      {"33 channels", [](XmFile& f) { f.channels = 33; }, 3},
      {"257 orders", [](XmFile& f) { f.songLengthOverride = 257; }, 3},
      {"257 patterns", [](XmFile& f) { f.patternCountOverride = 257; }, 3},
      {"129 instruments", [](XmFile& f) { f.instrumentCountOverride = 129; }, 3},
      {"257 rows", [](XmFile& f) { f.patterns[0].rows = 257; }, 3},
      {"17 samples",
       [](XmFile& f) {
         f.instruments.resize(1);
         f.instruments[0].sampleCountOverride = 17;
       },
       3},
  };
  for (const Case& c : cases) {
    ModuleLoad load;
    XmFile file;
    c.edit(file);
    EXPECT_EQ(load.Load(file.Bytes()), c.error) << c.what;
    if (c.error != 0) {
      EXPECT_EQ(load.song.PatternBlock, kNoBlock) << c.what;
      EXPECT_EQ(load.song.InstrumentBlock, kNoBlock) << c.what;
    }
  }
}

TEST(XmLoad, DataThatIsNotThere) {
  struct Case {
    const char* what;
    std::function<void(XmFile&, std::vector<std::uint8_t>&)> edit;
  };
  const auto withSample = [](XmFile& f) {
    XmInstrument in;
    in.samples.push_back(Xs({1, 2, 3, 4}));
    f.instruments = {in};
  };
  const Case cases[] = {
      {"header size past the file", [](XmFile&, std::vector<std::uint8_t>& b) { testing::Put32(b, 0x3C, 0x7FFFFF00); }},
      {"header size past 4 GB", [](XmFile&, std::vector<std::uint8_t>& b) { testing::Put32(b, 0x3C, 0xFFFFFFF0); }},
      {"pattern header cut", [](XmFile&, std::vector<std::uint8_t>& b) { b.resize(0x3C + 276 + 5); }},
      {"pattern header length past the file",
       [](XmFile& f, std::vector<std::uint8_t>& b) {
         f.patterns[0].headerLength = 9;
         b = f.Bytes();
         testing::Put32(b, 0x3C + 276, 0x10000000);
       }},
      {"instrument header length past 2 GB",  // no cut but a broken header
       [&](XmFile& f, std::vector<std::uint8_t>& b) {
         withSample(f);
         b = f.Bytes();
         testing::Put32(b, 0x3C + 276 + 9, 0x90000000);
       }},
      {"sample length past the file",
       [&](XmFile& f, std::vector<std::uint8_t>& b) {
         withSample(f);
         f.instruments[0].samples[0].length = 0xFFFFFFF0;
         b = f.Bytes();
       }},
  };
  for (const Case& c : cases) {
    ModuleLoad load;
    XmFile file;
    std::vector<std::uint8_t> bytes = file.Bytes();
    c.edit(file, bytes);
    EXPECT_EQ(load.Load(bytes), 2) << c.what;
    EXPECT_EQ(load.song.ModuleBytes, 0u) << c.what;
    EXPECT_EQ(load.song.PatternBlock, kNoBlock) << c.what;
    EXPECT_EQ(load.song.InstrumentBlock, kNoBlock) << c.what;
  }
}

// Two patterns and two instruments of two samples each (one looping, one 16-bit), whose
// data comes out the same from every layout.
XmFile TwoOfEach(std::uint16_t version) {
  XmFile file;
  file.version = version;
  file.orders = {1, 0};
  file.patterns = {XmPattern{}, XmPattern{}};
  file.patterns[0].rows = 32;
  file.patterns[0].packed = {0x83, 0x31, 0x01, 0x83, 0x32, 0x02};
  file.patterns[1].packed = {0x98, 0x05, 0x20, 0x80, 0x83, 0x40, 0x02};
  std::vector<std::uint8_t> ramp(700);
  for (std::size_t k = 0; k < ramp.size(); ++k) ramp[k] = static_cast<std::uint8_t>(k * 3);
  XmSample looping = Xs(DeltaEncode8(ramp), 0x01);
  looping.loopStart = 100;
  looping.loopLength = 400;
  XmSample wide = Xs(DeltaEncode16({0x1000, 0x2000, 0x3000, 0x4000, 0x5000}), 0x10);
  XmInstrument first;
  first.samples = {looping, wide};
  XmInstrument second;
  second.samples = {Xs(DeltaEncode8({9, 8, 7, 6, 5})), looping};
  file.instruments = {first, second};
  return file;
}

// Versions 1.02 and 1.03 keep every instrument's headers first, then the patterns, then all
// sample data; 1.02 counts a pattern's rows in a byte. The song is the same as from 1.04.
TEST(XmLoad, OlderLayouts) {
  ModuleLoad reference;
  ASSERT_EQ(reference.Load(TwoOfEach(0x0104).Bytes()), 0);
  for (std::uint16_t version : {0x0102, 0x0103}) {
    SCOPED_TRACE(version);
    ModuleLoad load;
    std::size_t end = 0;
    const std::vector<std::uint8_t> bytes = TwoOfEach(version).Bytes(&end);
    ASSERT_EQ(load.Load(bytes), 0);
    EXPECT_EQ(load.song.ModuleBytes, end);
    EXPECT_EQ(load.song.MissingBytes, 0u);
    EXPECT_EQ(load.song.PatternLastRow[0], 31);
    EXPECT_EQ(load.song.PatternLastRow[1], 63);
    for (unsigned p = 0; p < 2; ++p) {
      EXPECT_EQ(load.PackedRows(p, 0, 32), reference.PackedRows(p, 0, 32)) << "pattern " << p;
    }
    for (unsigned i = 0; i < 2; ++i) {
      for (unsigned s = 0; s < 2; ++s) {
        const SampleRecord got = load.Sample(i, s);
        const SampleRecord want = reference.Sample(i, s);
        EXPECT_EQ(got.CardAddress, want.CardAddress) << i << " " << s;
        EXPECT_EQ(got.SampleEnd, want.SampleEnd) << i << " " << s;
        EXPECT_EQ(got.LoopType, want.LoopType) << i << " " << s;
        EXPECT_EQ(load.CardBytes(got.CardAddress, got.SampleEnd + 1),
                  reference.CardBytes(want.CardAddress, want.SampleEnd + 1))
            << i << " " << s;
      }
    }
  }
  ModuleLoad songOnly;  // without records the instrument headers are still passed over
  ASSERT_EQ(songOnly.Load(TwoOfEach(0x0103).Bytes(), 0, /*skipSamples=*/1), 0);
  EXPECT_EQ(songOnly.PackedRows(1, 0, 1), reference.PackedRows(1, 0, 1));
  EXPECT_EQ(songOnly.song.InstrumentBlock, kNoBlock);
}

// A file cut short in its sample data loads, the samples stopping where the data does.
TEST(XmCutShort, SampleData) {
  {
    ModuleLoad load;
    std::size_t end = 0;
    std::vector<std::uint8_t> bytes = TwoOfEach(0x0104).Bytes(&end);
    bytes.resize(end - 700 + 250);  // the last sample has 250 of its 700 bytes
    ASSERT_EQ(load.Load(bytes), 0);
    EXPECT_EQ(load.song.ModuleBytes, bytes.size());
    EXPECT_EQ(load.song.MissingBytes, 450u);
    const SampleRecord s = load.Sample(1, 1);
    EXPECT_EQ(s.SampleLength, 250u);
    EXPECT_EQ(s.SampleEnd, 250u);  // in its loop (100 to 500): the loop stops there
    EXPECT_EQ(s.LoopType, 1);
    EXPECT_EQ(load.Sample(1, 0).SampleEnd, 5u);  // whole
  }
  {
    ModuleLoad load;  // 1.03: every record comes first, so a cut anywhere in the data loads
    std::size_t end = 0;
    std::vector<std::uint8_t> bytes = TwoOfEach(0x0103).Bytes(&end);
    bytes.resize(end - 700 - 5 - 10 - 300);  // 400 bytes into the first sample
    ASSERT_EQ(load.Load(bytes), 0);
    EXPECT_EQ(load.Sample(0, 0).SampleEnd, 400u);
    EXPECT_EQ(load.Sample(0, 0).LoopType, 1);
    EXPECT_EQ(load.Sample(0, 1).SampleEnd, 0u);  // nothing of the rest: silent
    EXPECT_EQ(load.Sample(1, 0).SampleEnd, 0u);
    EXPECT_EQ(load.Sample(1, 1).SampleEnd, 0u);
    EXPECT_EQ(load.song.MissingBytes, 300u + 10 + 5 + 700);
  }
}

TEST(XmCutShort, PatternData) {
  ModuleLoad load;
  XmFile file;
  file.patterns[0].packed = {0x83, 0x31, 0x01, 0x80, 0x80, 0x80, 0x83, 0x32, 0x01};
  file.patterns[0].packedSizeOverride = 5000;  // the rest is not in the file
  file.headerSize = 1100;                      // a file longer than detection's read
  std::size_t end = 0;
  std::vector<std::uint8_t> bytes = file.Bytes(&end);
  bytes.resize(end);
  ASSERT_EQ(load.Load(bytes), 0);
  EXPECT_EQ(load.PackedRows(0, 0, 1), (std::vector<std::uint8_t>{0x20, 0x40, 0x00, 0x00}));
  EXPECT_EQ(load.PackedRows(0, 1, 1), (std::vector<std::uint8_t>{0x20, 0x41, 0x00, 0x00}));
  EXPECT_EQ(load.PackedRows(0, 2, 62), std::vector<std::uint8_t>(62, 0x00));
  EXPECT_EQ(load.song.MissingBytes, 5000u - 9);
}

// Two patterns, then three instruments: the first with one sample, the second with a looping
// one and a 16-bit one, the third named and with one sample. A long header keeps every cut
// past the 1,084 bytes detection reads. Row 0 plays the first instrument on channel 0 and the
// third on channel 1.
constexpr std::size_t kPatternTwo = 0x3C + 1100 + 9 + 6;
constexpr std::size_t kInstrumentOne = kPatternTwo + 9;
constexpr std::size_t kInstrumentTwo = kInstrumentOne + 263 + 40 + 300;
constexpr std::size_t kInstrumentThree = kInstrumentTwo + 263 + 2 * 40 + 500 + 200;
constexpr std::size_t kThreeInstrumentsEnd = kInstrumentThree + 263 + 40 + 100;
// An instrument whose header length the file lacks counts as the fields up to its sample
// count.
constexpr std::uint32_t kLostInstrument = 29;

XmFile ThreeInstruments() {
  XmFile file;
  file.headerSize = 1100;
  file.orders = {0, 1};
  file.patterns = {XmPattern{}, XmPattern{}};
  file.patterns[0].packed = {0x83, 49, 1, 0x83, 49, 3};  // the rest of the pattern is empty
  XmInstrument first;
  first.samples = {Xs(DeltaEncode8(testing::Ramp(300)))};
  XmSample looping = Xs(DeltaEncode8(testing::Ramp(500)), 0x01);
  looping.loopStart = 100;
  looping.loopLength = 300;
  XmInstrument second;
  second.samples = {looping, Xs(DeltaEncode16(std::vector<std::uint16_t>(100, 0x1234)), 0x10)};
  XmInstrument third;
  third.name = "third";
  third.samples = {Xs(DeltaEncode8(testing::Ramp(100)))};
  file.instruments = {first, second, third};
  return file;
}

// A 1.04 file cut before an instrument's records has lost that instrument and every later
// one: they load with no samples. What the headers that are there describe counts as missing,
// and each instrument past them as its fields up to the sample count.
TEST(XmCutShort, LostInstrumentsAreEmpty) {
  std::size_t end = 0;
  const std::vector<std::uint8_t> whole = ThreeInstruments().Bytes(&end);
  ASSERT_EQ(end, kThreeInstrumentsEnd);
  struct Case {
    const char* what;
    std::size_t keep;
    std::array<unsigned, 3> samples;  // each instrument's sample count after the load
    const char* thirdName;
    std::size_t described;
  };
  const Case cases[] = {
      {"in the second pattern's header", kPatternTwo + 4, {0, 0, 0}, "", kInstrumentOne + 3 * kLostInstrument},
      {"the patterns whole, no instrument", kInstrumentOne, {0, 0, 0}, "", kInstrumentOne + 3 * kLostInstrument},
      {"in the first instrument's length", kInstrumentOne + 2, {0, 0, 0}, "", kInstrumentOne + 3 * kLostInstrument},
      // clang-format off
      {"in the second instrument's sample data", kInstrumentTwo + 263 + 80 + 250, {1, 2, 0}, "",
       kInstrumentThree + kLostInstrument},
      {"between the second and third instruments", kInstrumentThree, {1, 2, 0}, "", kInstrumentThree + kLostInstrument},
      {"in the third instrument's header, after its name", kInstrumentThree + 40, {1, 2, 0}, "third",
       kInstrumentThree + 263 + 40},
      {"in the third instrument's sample header", kInstrumentThree + 263 + 20, {1, 2, 0}, "third",
       kInstrumentThree + 263 + 40},
      // clang-format on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ModuleLoad load;
    const std::vector<std::uint8_t> bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(c.keep));
    ASSERT_EQ(load.Load(bytes), 0);
    EXPECT_EQ(load.song.ModuleBytes, c.keep);
    EXPECT_EQ(load.song.DescribedBytes, c.described);
    EXPECT_EQ(load.song.MissingBytes, c.described - c.keep);
    ASSERT_EQ(load.song.InstrumentCount, 3);
    for (unsigned i = 0; i < 3; ++i) {
      EXPECT_EQ(load.Instrument(i).InstrumentKind, 1) << i;
      EXPECT_EQ(load.Instrument(i).SampleCount, c.samples[i]) << i;
    }
    EXPECT_EQ(std::string(load.Instrument(2).InstrumentName.data()), c.thirdName);
    if (c.samples[0] == 1) {
      EXPECT_EQ(load.Sample(0).SampleEnd, 300u);
    }
  }
  // The sample the cut falls in stops where its data does; the next one has nothing.
  ModuleLoad load;
  const std::size_t keep = kInstrumentTwo + 263 + 80 + 250;
  ASSERT_EQ(load.Load(std::vector<std::uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(keep))), 0);
  const SampleRecord cut = load.Sample(1, 0);
  EXPECT_EQ(cut.SampleEnd, 250u);
  EXPECT_EQ(cut.LoopType, 1);  // its loop (100 to 400) stops there
  EXPECT_EQ(load.CardBytes(cut.CardAddress, 250), testing::Ramp(250));
  EXPECT_EQ(load.Sample(1, 1).SampleEnd, 0u);
}

class XmCutShortPlay : public play_testing::FilePlay {};

// A lost instrument's notes are silent beside a whole one's, through the song and its loop.
TEST_F(XmCutShortPlay, LostInstrumentIsSilent) {
  std::vector<std::uint8_t> bytes = ThreeInstruments().Bytes();
  bytes.resize(kInstrumentThree + 40);
  ASSERT_EQ(Load(bytes), kLoaded);
  StartAtRowZero();
  const SampleRecord first = ReadSampleRecord(m.Mem(), SampleRecordAddress(player.CurrentSong(), m.Mem(), 0, 0));
  EXPECT_EQ(Voice(0).control & 0x03, 0);  // playing
  EXPECT_EQ(Voice(0).start >> 9, first.CardAddress);
  EXPECT_GT(player.GetChannelLevel(0), 0);
  std::vector<std::pair<int, int>> trace;
  for (unsigned tick = 0; tick < 2 * 64 * 6 + 1; ++tick) {
    ASSERT_EQ(player.GetChannelLevel(1), 0) << "tick " << tick;
    trace.push_back(PlayTicks(1).back());
  }
  EXPECT_EQ(trace[64 * 6], (std::pair<int, int>{1, 0}));
  EXPECT_EQ(trace.back(), (std::pair<int, int>{0, 0}));  // round the loop to the start
}

// Versions 1.02 and 1.03 keep the patterns behind the instrument headers: cut there, the file
// has no song, and is refused by the whole load and the song-only load alike.
TEST(XmCutShort, OlderLayoutCutInItsInstruments) {
  XmFile file = TwoOfEach(0x0103);
  file.headerSize = 1100;
  std::vector<std::uint8_t> bytes = file.Bytes();
  bytes.resize(0x3C + 1100 + 263 + 2 * 40 + 100);  // 100 bytes into the second instrument
  for (std::uint8_t songOnly : {0, 1}) {
    ModuleLoad load;
    EXPECT_EQ(load.Load(bytes, 0, songOnly), 2) << int{songOnly};
    EXPECT_EQ(load.song.PatternBlock, kNoBlock);
    EXPECT_EQ(load.song.InstrumentBlock, kNoBlock);
  }
}

TEST(XmLoad, InstrumentRecords) {
  ModuleLoad load;
  XmFile file;
  XmInstrument empty;
  empty.name = "no samples";
  empty.headerSize = 29;
  XmInstrument full;
  full.name = "twenty-two characters!!";
  full.patch = [](std::vector<std::uint8_t>& h) {
    for (unsigned n = 0; n < 96; ++n) h[33 + n] = static_cast<std::uint8_t>(n % 3);
    for (unsigned j = 0; j < 12; ++j) {
      Put16(h, 129 + 4 * j, static_cast<std::uint16_t>(j * 300));         // volume ticks
      Put16(h, 131 + 4 * j, static_cast<std::uint16_t>(0x0100 + j * 5));  // values: low bytes
      Put16(h, 177 + 4 * j, static_cast<std::uint16_t>(j * 7));
      Put16(h, 179 + 4 * j, static_cast<std::uint16_t>(32 + j));
    }
    const std::uint8_t fields[] = {6, 4, 2, 1, 3, 0, 1, 5, 5, 7, 2, 0x20, 0x10, 0x08};
    std::copy(std::begin(fields), std::end(fields), h.begin() + 225);
    Put16(h, 239, 0x0ABC);
  };
  XmSample a;
  a.data = DeltaEncode8({0x10, 0x11, 0x10, 0x00, 0xF0, 0x7F});
  a.loopStart = 2;
  a.loopLength = 3;
  a.type = 0x01;
  a.volume = 40;
  a.finetune = -128;
  a.pan = 0x30;
  a.relativeNote = -1;
  a.name = "sample a";
  XmSample b;  // ping-pong 16-bit, loop end past the length
  b.data = DeltaEncode16({0x1000, 0x2000, 0x3000, 0x4000});
  b.loopStart = 4;
  b.loopLength = 100;
  b.type = 0x12;
  b.finetune = 127;
  b.relativeNote = 12;
  XmSample c;  // a loop type with loop length 0 is no loop
  c.data = {5, 5, 5};
  c.type = 0x01;
  c.loopStart = 1;
  XmSample d;  // type 3 is kept as it is
  d.data = {1, 1, 1, 1};
  d.type = 0x03;
  d.loopLength = 2;
  full.samples = {a, b, c, d};
  XmInstrument shortHeaders;  // sample headers of 12 bytes: the rest of each reads as 0
  shortHeaders.sampleHeaderSize = 12;
  XmSample quiet;
  quiet.volume = 33;
  shortHeaders.samples = {quiet};
  file.instruments = {empty, full, shortHeaders};
  std::size_t end = 0;
  const std::vector<std::uint8_t> bytes = file.Bytes(&end);
  ASSERT_EQ(load.Load(bytes), 0);
  EXPECT_EQ(load.song.ModuleBytes, end);
  EXPECT_EQ(load.song.InstrumentCount, 3);

  InstrumentRecord r = load.Instrument(0);
  EXPECT_EQ(std::string(r.InstrumentName.data()), "no samples");
  EXPECT_EQ(r.InstrumentKind, 1);
  EXPECT_EQ(r.SampleCount, 0);
  EXPECT_EQ(InstrumentRecordAddress(load.song, 1) - InstrumentRecordAddress(load.song, 0), kInstrumentHeaderBytes);

  r = load.Instrument(1);
  EXPECT_EQ(std::string(r.InstrumentName.data()), "twenty-two characters!");
  EXPECT_EQ(r.InstrumentKind, 1);
  EXPECT_EQ(r.SampleCount, 4);
  const XmEnvelopeBlock e = load.Envelope(1);
  for (unsigned k = 0; k < 48; ++k) {
    EXPECT_EQ(e.Keymap[k], (2 * k) % 3 + 16 * ((2 * k + 1) % 3)) << k;
  }
  for (unsigned j = 0; j < 12; ++j) {
    EXPECT_EQ(e.VolumePointTicks[j], j * 300) << j;
    EXPECT_EQ(e.VolumePointValues[j], j * 5) << j;
    EXPECT_EQ(e.PanPointTicks[j], j * 7) << j;
    EXPECT_EQ(e.PanPointValues[j], 32 + j) << j;
  }
  EXPECT_EQ(e.VolumePointCount, 6);
  EXPECT_EQ(e.PanPointCount, 4);
  EXPECT_EQ(e.VolumeSustainPoint, 2);
  EXPECT_EQ(e.VolumeLoopStartPoint, 1);
  EXPECT_EQ(e.VolumeLoopEndPoint, 3);
  EXPECT_EQ(e.PanSustainPoint, 0);
  EXPECT_EQ(e.PanLoopStartPoint, 1);
  EXPECT_EQ(e.PanLoopEndPoint, 5);
  EXPECT_EQ(e.VolumeEnvelopeType, 5);
  EXPECT_EQ(e.PanEnvelopeType, 7);
  EXPECT_EQ(e.AutoVibratoType, 2);
  EXPECT_EQ(e.AutoVibratoSweep, 0x20);
  EXPECT_EQ(e.AutoVibratoDepth, 0x10);
  EXPECT_EQ(e.AutoVibratoRate, 0x08);
  EXPECT_EQ(e.FadeOut, 0x0ABC);

  SampleRecord s = load.Sample(1, 0);
  EXPECT_EQ(std::string(s.SampleName.data()), "sample a");
  EXPECT_EQ(s.SampleLength, 6u);
  EXPECT_EQ(s.LoopStart, 2u);
  EXPECT_EQ(s.SampleEnd, 5u);
  EXPECT_EQ(s.LoopType, 1);
  EXPECT_EQ(s.SampleBits, 0);
  EXPECT_EQ(s.DefaultVolume, 40);
  EXPECT_EQ(s.MiddleCRate, 7894);
  EXPECT_EQ(s.PeriodScale, 34'254'848u / 7894);
  EXPECT_EQ(s.DefaultPan, 0x30);
  EXPECT_EQ(s.RelativeNote, 0xFB);
  EXPECT_EQ(s.Muted, 0);
  EXPECT_EQ(load.CardBytes(s.CardAddress, 6), (std::vector<std::uint8_t>{0x10, 0x11, 0x10, 0x00, 0xF0, 0x10}));

  s = load.Sample(1, 1);
  EXPECT_EQ(s.SampleLength, 8u);
  EXPECT_EQ(s.SampleEnd, 8u);  // loop end 104 is past the length
  EXPECT_EQ(s.LoopType, 2);
  EXPECT_EQ(s.SampleBits, 1);
  EXPECT_EQ(s.MiddleCRate, 8856);
  EXPECT_EQ(s.RelativeNote, 0x10);
  // The decoded words, then the last word again (ping-pong loops repeat the last sample).
  EXPECT_EQ(load.CardBytes(s.CardAddress, 10),
            (std::vector<std::uint8_t>{0x00, 0x10, 0x00, 0x20, 0x00, 0x30, 0x00, 0x40, 0x00, 0x40}));

  s = load.Sample(1, 2);
  EXPECT_EQ(s.LoopType, 0);
  EXPECT_EQ(s.SampleEnd, 3u);
  s = load.Sample(1, 3);
  EXPECT_EQ(s.LoopType, 3);
  EXPECT_EQ(s.SampleEnd, 2u);

  r = load.Instrument(2);
  EXPECT_EQ(r.SampleCount, 1);
  s = load.Sample(2, 0);
  EXPECT_EQ(s.DefaultVolume, 0);  // past the 12 bytes read
  EXPECT_EQ(s.SampleLength, 0u);

  EXPECT_EQ(load.song.InstrumentBytes, 31u + (31 + 136 + 4 * 52) + (31 + 136 + 52));
}

// A sample whose decoded bytes are known: value k = k x 7 + k / 256.
std::vector<std::uint8_t> Ramp8(std::size_t n) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t k = 0; k < n; ++k) v[k] = static_cast<std::uint8_t>(k * 7 + k / 256);
  return v;
}
std::vector<std::uint16_t> Ramp16(std::size_t n) {
  std::vector<std::uint16_t> v(n);
  for (std::size_t k = 0; k < n; ++k) v[k] = static_cast<std::uint16_t>(k * 263 + k / 1000);
  return v;
}

TEST(XmLoad, SampleDataAcrossPieces) {
  for (std::uint8_t dma : {0, 1}) {
    ModuleLoad load;
    XmFile file;
    XmInstrument in;
    const std::vector<std::uint8_t> values8 = Ramp8(70'001);  // one full piece and a rest
    const std::vector<std::uint16_t> values16 = Ramp16(40'000);
    in.samples = {Xs(DeltaEncode8(values8)), Xs(DeltaEncode16(values16), 0x10)};
    file.instruments = {in};
    ASSERT_EQ(load.Load(file.Bytes(), dma), 0) << int(dma);
    const SampleRecord eight = load.Sample(0, 0);
    EXPECT_EQ(FirstDifference(load.CardBytes(eight.CardAddress, 70'001), values8), -1) << int(dma);
    const SampleRecord sixteen = load.Sample(0, 1);
    EXPECT_EQ(sixteen.SampleBits, 1);
    std::vector<std::uint8_t> expected;
    for (std::uint16_t v : values16) {
      expected.push_back(static_cast<std::uint8_t>(v));
      expected.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    EXPECT_EQ(FirstDifference(load.CardBytes(sixteen.CardAddress, 80'000), expected), -1) << int(dma);
  }
}

TEST(XmLoad, SixteenBitFallsBackToEightBit) {
  ModuleLoad load;
  XmFile file;
  XmInstrument in;
  const std::vector<std::uint16_t> values = Ramp16(150'000);  // 300,000 bytes: more than a bank
  XmSample big = Xs(DeltaEncode16(values), 0x11);
  big.loopStart = 1000;
  big.loopLength = 299'000;                                 // loops to the end
  const std::vector<std::uint16_t> small = Ramp16(50'000);  // 100,000 bytes
  in.samples = {Xs(DeltaEncode8(Ramp8(200'000))), big, Xs(DeltaEncode16(small), 0x10)};
  file.instruments = {in};
  ASSERT_EQ(load.Load(file.Bytes(), /*useDma=*/1), 0);
  EXPECT_EQ(load.Sample(0, 0).CardAddress, 0u);
  const SampleRecord s = load.Sample(0, 1);
  EXPECT_EQ(s.SampleBits, 2);
  EXPECT_EQ(s.SampleLength, 150'000u);
  EXPECT_EQ(s.SampleEnd, 150'000u);
  EXPECT_EQ(s.LoopStart, 500u);
  EXPECT_EQ(s.LoopType, 1);
  // Bank 0 holds 200,001 bytes (200,032 with the DMA rounding): the halved sample goes to bank 1.
  EXPECT_EQ(s.CardAddress, 0x40000u);
  // Stored as the high bytes of the decoded words, then the loop-end byte.
  std::vector<std::uint8_t> high;
  for (std::uint16_t v : values) high.push_back(static_cast<std::uint8_t>(v >> 8));
  high.push_back(high[500]);
  EXPECT_EQ(FirstDifference(load.CardBytes(s.CardAddress, 150'001), high), -1);
  // The 100,000-byte 16-bit sample needs 100,002 bytes: bank 0 has 62,112 free, bank 1
  // 112,128 after the 150,016 rounded bytes of the halved sample.
  const SampleRecord third = load.Sample(0, 2);
  EXPECT_EQ(third.SampleBits, 1);
  EXPECT_EQ(third.CardAddress, 0x40000u + 150'016);
  std::vector<std::uint8_t> words;
  for (std::uint16_t v : small) {
    words.push_back(static_cast<std::uint8_t>(v));
    words.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  EXPECT_EQ(FirstDifference(load.CardBytes(third.CardAddress, 100'000), words), -1);
}

TEST(XmLoad, SixteenBitSampleGoesToTheFirstBankWithRoom) {
  ModuleLoad load;
  XmFile file;
  XmInstrument in;
  // 100 KB used in bank 0, then a 16-bit sample of 200 KB: it goes to bank 1 at 40000h.
  in.samples = {Xs(std::vector<std::uint8_t>(102'400, 1)), Xs(std::vector<std::uint8_t>(204'800, 0), 0x10),
                Xs(std::vector<std::uint8_t>(1000, 0), 0x10)};
  file.instruments = {in};
  ASSERT_EQ(load.Load(file.Bytes()), 0);
  EXPECT_EQ(load.Sample(0, 1).CardAddress, 0x40000u);
  EXPECT_EQ(load.Sample(0, 1).SampleBits, 1);
  EXPECT_EQ(load.Sample(0, 2).CardAddress, 102'402u);  // back in bank 0, after the first sample
  EXPECT_EQ(load.song.CardBankUsage[0], 102'402u + 1'002);
  EXPECT_EQ(load.song.CardBankUsage[1], 204'802u);
}

TEST(XmLoad, SampleWithoutRoomPlaysSilent) {
  ModuleLoad load;
  XmFile file;
  XmInstrument in;
  // Four 8-bit samples of 250,000 bytes take a bank each; a fifth finds no room, nor does a
  // 16-bit one after the fallback; a small one still fits the banks' ends.
  for (int i = 0; i < 4; ++i) in.samples.push_back(Xs(std::vector<std::uint8_t>(250'000, 1)));
  in.samples.push_back(Xs(std::vector<std::uint8_t>(20'000, 2)));
  in.samples.push_back(Xs(std::vector<std::uint8_t>(40'000, 3), 0x10));
  in.samples.push_back(Xs(std::vector<std::uint8_t>(100, 4)));
  file.instruments = {in};
  const std::vector<std::uint8_t> bytes = file.Bytes();
  ASSERT_EQ(load.Load(bytes, /*useDma=*/1), 0);
  EXPECT_EQ(load.song.ModuleBytes, bytes.size());
  for (unsigned s = 0; s < 4; ++s) EXPECT_EQ(load.Sample(0, s).CardAddress, s * 0x40000u) << s;
  for (unsigned s = 4; s < 6; ++s) {
    const SampleRecord r = load.Sample(0, s);
    EXPECT_EQ(r.SampleEnd, 0u) << s;
    EXPECT_EQ(r.Muted, 1) << s;
  }
  const SampleRecord last = load.Sample(0, 6);
  EXPECT_EQ(last.SampleEnd, 100u);
  EXPECT_EQ(last.Muted, 0);
  // A running sum of ones, then of fours: the decoded bytes are k + 1 and 4 x (k + 1).
  EXPECT_EQ(load.m.Card()->PeekMemory(last.CardAddress + 99), 400 % 256);
  EXPECT_EQ(load.m.Card()->PeekMemory(249'999), 250'000 % 256);
}

TEST(XmLoad, SongOnly) {
  ModuleLoad load;
  XmFile file;
  XmInstrument in;
  in.samples = {Xs({9, 9, 9})};
  file.instruments = {in, in};
  file.patterns[0].packed = {0x98, 0x0F, 0x03};
  ASSERT_EQ(load.Load(file.Bytes(), 0, /*skipSamples=*/1), 0);
  EXPECT_EQ(load.song.InstrumentCount, 2);
  EXPECT_EQ(load.song.InstrumentBlock, kNoBlock);
  EXPECT_EQ(InstrumentRecordAddress(load.song, 0), 0u);
  EXPECT_EQ(load.song.ModuleBytes, 0u);  // no samples loaded: the file position is not added
  EXPECT_EQ(load.PackedRows(0, 0, 1), (std::vector<std::uint8_t>{0x40, 0x8F, 0x03, 0x00}));
  EXPECT_EQ(load.CardBytes(0, 3), std::vector<std::uint8_t>(3, 0));
}

TEST(XmLoad, LoadAtAnOffset) {
  ModuleLoad load;
  XmFile file;
  XmInstrument in;
  in.samples = {Xs(DeltaEncode8({1, 2, 3, 4, 5}))};
  file.instruments = {in};
  std::size_t end = 0;
  const std::vector<std::uint8_t> bytes = file.Bytes(&end);
  ASSERT_EQ(load.Load(bytes, 0, 0, /*prefix=*/1000), 0);
  EXPECT_EQ(load.song.ModuleBytes, end);
  EXPECT_EQ(load.CardBytes(load.Sample(0).CardAddress, 5), (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));
}

TEST(XmLoad, InstrumentRecordsAtTheCeiling) {
  // Ten instruments of 16 empty samples take 10 x 999 bytes; 300 paragraphs hold the
  // pattern but not the records.
  XmFile file;
  XmInstrument in;
  in.samples = std::vector<XmSample>(16, Xs({}));
  file.instruments = std::vector<XmInstrument>(10, in);
  ModuleLoad load;
  load.LeaveBelowCeiling(300);
  EXPECT_EQ(load.Load(file.Bytes()), 3);
  EXPECT_EQ(load.song.InstrumentBlock, kNoBlock);
  EXPECT_EQ(load.song.PatternBlock, kNoBlock);

  ModuleLoad roomy;
  roomy.LeaveBelowCeiling(700);
  EXPECT_EQ(roomy.Load(file.Bytes()), 0);
  EXPECT_EQ(roomy.song.InstrumentBytes, 9990u);
}

TEST(XmLoad, StorageCeiling) {
  // 40 patterns of 64 rows with a note in each of 8 channels (25 bytes a row) need 64,000
  // bytes: 2,000 paragraphs below the ceiling are not enough.
  XmFile file;
  file.channels = 8;
  XmPattern full;
  for (unsigned row = 0; row < 64; ++row) {
    for (unsigned c = 0; c < 8; ++c) full.packed.insert(full.packed.end(), {0x81, 0x31});
  }
  file.patterns = std::vector<XmPattern>(40, full);
  file.orders = {39};
  {
    ModuleLoad load;
    load.LeaveBelowCeiling(2000);
    EXPECT_EQ(load.Load(file.Bytes()), 3);
    EXPECT_EQ(load.song.PatternBlock, kNoBlock);
  }
  {
    ModuleLoad load;
    load.LeaveBelowCeiling(4100);
    EXPECT_EQ(load.Load(file.Bytes()), 0);
    EXPECT_EQ(load.song.PatternBytes, 40u * 64 * 25);
  }
}

}  // namespace
}  // namespace player
