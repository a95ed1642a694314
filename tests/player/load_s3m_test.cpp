// The S3M loader: header values, channel map and pans, order scan, the command conversion
// with its parameter memory, samples and their upload, bad counts and pointers, the ceiling.
#include <gtest/gtest.h>

#include "player/load/load_frame.h"
#include "player/load/s3m_loader.h"
#include "tests/player/module_fixture.h"

namespace player {
namespace {

using testing::Bytes;
using testing::LoadFixture;
using testing::Ramp;
using testing::S3mBuilder;

// A packed pattern: the given rows (each its entries without the 00h), then empty rows.
Bytes Pattern(std::initializer_list<Bytes> rows) {
  Bytes b;
  for (const Bytes& r : rows) {
    b.insert(b.end(), r.begin(), r.end());
    b.push_back(0);
  }
  for (std::size_t i = rows.size(); i < 64; ++i) b.push_back(0);
  return b;
}

class S3m : public LoadFixture {
 protected:
  const Song& song() { return player.CurrentSong(); }
};

TEST_F(S3m, HeaderValues) {
  S3mBuilder b;
  b.name = "a title of thirty characters";  // 28 characters
  b.name += "!!";                           // two more, cut
  b.globalVolume = 48;
  b.speed = 3;
  b.tempo = 150;
  ASSERT_EQ(Load(b.Build()), kLoaded);
  EXPECT_EQ(std::string(song().SongName.data()), "a title of thirty characters");
  EXPECT_EQ(song().Format, ModuleFormat::kS3m);
  EXPECT_EQ(song().GlobalVolume, 48);
  EXPECT_EQ(song().InitialSpeed, 3);
  EXPECT_EQ(song().InitialTempo, 150);
  EXPECT_EQ(song().Stereo, 1);
  EXPECT_EQ(song().S3mTempoRule, 1);
  EXPECT_EQ(song().FastVolumeSlides, 0);
  EXPECT_EQ(song().PeriodCeiling, 0x6B00u);
  EXPECT_EQ(song().PeriodFloor, 4u);
  EXPECT_EQ(song().PatternLastRow[255], 63);
  EXPECT_EQ(song().PatternCount, 1);
}

TEST_F(S3m, FlagsTrackerAndTempoRules) {
  struct Case {
    std::uint16_t flags, tracker;
    std::uint8_t tempo, master;
    std::uint8_t fast, stereo, wantTempo;
    std::uint32_t ceiling, floor;
  };
  const Case cases[] = {
      {0x10, 0x3320, 32, 0x30, 0, 0, 127, 0xD60, 0x1C5},  // Amiga limits; tempo 32 becomes 127; mono
      {0x40, 0x3320, 33, 0xB0, 1, 1, 33, 0x6B00, 4},      // fast slides by flag; 33 stays
      {0x00, 0x1300, 0, 0x80, 1, 1, 127, 0x6B00, 4},      // fast slides by tracker version 1300h
  };
  for (const Case& c : cases) {
    S3mBuilder b;
    b.flags = c.flags;
    b.tracker = c.tracker;
    b.tempo = c.tempo;
    b.master = c.master;
    ASSERT_EQ(Load(b.Build()), kLoaded);
    EXPECT_EQ(song().FastVolumeSlides, c.fast) << c.flags;
    EXPECT_EQ(song().Stereo, c.stereo) << c.flags;
    EXPECT_EQ(song().InitialTempo, c.wantTempo) << c.flags;
    EXPECT_EQ(song().PeriodCeiling, c.ceiling) << c.flags;
    EXPECT_EQ(song().PeriodFloor, c.floor) << c.flags;
    player.FreeModule();
  }
}

TEST_F(S3m, ChannelMapPansAndDroppedChannels) {
  S3mBuilder b;
  b.channels.fill(0xFF);
  const std::uint8_t settings[] = {0, 1, 0xFF, 8, 9, 16};  // disabled third, AdLib sixth
  std::copy(std::begin(settings), std::end(settings), b.channels.begin());
  // S3M channels 2 (disabled) and 3 (player channel 2) each get a note in row 0.
  b.patterns = {Pattern({{0x22, 0x40, 0x01, 0x23, 0x41, 0x02}})};
  ASSERT_EQ(Load(b.Build()), kLoaded);
  EXPECT_EQ(song().ChannelCount, 4);
  EXPECT_EQ(Bytes(song().ChannelPan.begin(), song().ChannelPan.begin() + 4), (Bytes{0, 0, 2, 2}));
  EXPECT_EQ(PackedRows(0, 0, 1), (Bytes{0x22, 0x41, 0x01, 0x00}));
  EXPECT_EQ(song().UsedChannels, 3);

  b.master = 0x30;  // mono: every channel centre
  player.FreeModule();
  ASSERT_EQ(Load(b.Build()), kLoaded);
  EXPECT_EQ(Bytes(song().ChannelPan.begin(), song().ChannelPan.begin() + 4), (Bytes{1, 1, 1, 1}));
}

TEST_F(S3m, PanTableSetsAbsolutePositions) {
  S3mBuilder b;
  std::array<std::uint8_t, 32> pans{};
  pans[0] = 0x23;  // position 3
  pans[1] = 0x0F;  // bit 5 clear: default kept
  pans[3] = 0x2C;
  pans[4] = 0x2A;  // S3M channel 4 has no player channel
  b.pans = pans;
  ASSERT_EQ(Load(b.Build()), kLoaded);
  EXPECT_EQ(Bytes(song().ChannelPan.begin(), song().ChannelPan.begin() + 4), (Bytes{0x23, 2, 0, 0x2C}));
}

TEST_F(S3m, OrderScanDropsMarkersAndEndsAtFF) {
  S3mBuilder b;
  b.orders = {0, 0xFE, 1, 0xFF, 2};
  b.patterns = {Pattern({}), Pattern({}), Pattern({})};
  ASSERT_EQ(Load(b.Build()), kLoaded);
  EXPECT_EQ(song().OrderCount, 2);
  EXPECT_EQ(song().OrderList[0], 0);
  EXPECT_EQ(song().OrderList[1], 1);
  EXPECT_EQ(song().ReferencedPatterns, 2);
}

TEST_F(S3m, PatternCellsFromTheFile) {
  S3mBuilder b;
  // Row 0: channel 0 note C-4 instrument 1 volume 20h command A06. Row 1: channel 1 note cut,
  // instrument 0 (none). Row 2: a channel past the map. Row 63: channel 0 info without a
  // command (command byte 0).
  Bytes data;
  const Bytes row0 = {0xE0, 0x40, 0x01, 0x20, 0x01, 0x06};
  const Bytes row1 = {0x21, 0xFE, 0x00};
  const Bytes row2 = {0x27, 0x40, 0x01};
  b.patterns = {Pattern({row0, row1, row2})};
  b.patterns[0].back() = 0x80;  // replace the last end-of-row by an entry and close it again
  b.patterns[0].insert(b.patterns[0].end(), {0x00, 0x33, 0x00});
  ASSERT_EQ(Load(b.Build()), kLoaded);
  EXPECT_EQ(PackedRows(0, 0, 1), (Bytes{0xE0, 0x40, 0x00, 0x8F, 0x06, 0x20, 0x00}));
  EXPECT_EQ(PackedRows(0, 1, 1), (Bytes{0x21, 0xFE, 0xFF, 0x00}));
  EXPECT_EQ(PackedRows(0, 2, 1), (Bytes{0x00}));
  EXPECT_EQ(PackedRows(0, 63, 1), (Bytes{0x40, 0xFF, 0x33, 0x00}));
}

TEST_F(S3m, PackedDataEndingEarlyLeavesTheRemainingRowsEmpty) {
  S3mBuilder b;
  // Two rows, then an entry cut off after its flag: nothing past it is read.
  b.patterns = {Bytes{0x20, 0x40, 0x01, 0x00, 0x00, 0xA0, 0x40}};
  ASSERT_EQ(Load(b.Build()), kLoaded);
  EXPECT_EQ(PackedRows(0, 0, 1), (Bytes{0x20, 0x40, 0x00, 0x00}));
  // From the cut entry on, every row is empty.
  const Bytes rest = PackedRows(0, 1, 63);
  EXPECT_EQ(rest, Bytes(63, 0x00));
  EXPECT_EQ(song().PatternBytes, 4u + 63u);
}

TEST_F(S3m, CommandConversionTable) {
  struct Case {
    const char* what;
    std::uint8_t memoryBefore;  // the channel's parameter memory before the cell
    std::uint8_t letter;        // A = 0
    std::uint8_t parameter;
    std::uint8_t command, wantParameter;
  };
  constexpr std::uint8_t A = 0, B = 1, C = 2, D = 3, E = 4, F = 5, G = 6, H = 7, I = 8, J = 9, K = 10, L = 11, M = 12,
                         O = 14, P = 15, Q = 16, R = 17, S = 18, T = 19, U = 20, V = 21, X = 23, Z = 25;
  const Case cases[] = {
      {"A set speed", 0, A, 0x06, 0x0F, 0x06},
      {"B jump", 0, B, 0x03, 0x0B, 0x03},
      {"C32 break at row 32", 0, C, 0x32, 0x0D, 32},
      {"C0A break at row 10", 0, C, 0x0A, 0x0D, 10},
      {"D slide: the low nibble", 0, D, 0x04, 0x0A, 0x04},
      {"D slide up keeps a zero low nibble", 0, D, 0x40, 0x0A, 0x40},
      {"D3F fine up", 0, D, 0x3F, 0x1A, 0x03},
      {"DF2 fine down", 0, D, 0xF2, 0x1B, 0x02},
      {"D0F is a plain slide down", 0, D, 0x0F, 0x0A, 0x0F},
      {"DF0 is a plain slide up", 0, D, 0xF0, 0x0A, 0xF0},
      {"D00 after 3Fh: fine up 0", 0x3F, D, 0x00, 0x1A, 0x00},
      {"D00 after 0Fh: slide 0", 0x0F, D, 0x00, 0x0A, 0x00},
      {"E coarse", 0, E, 0x20, 0x02, 0x20},
      {"EE3 extra fine", 0, E, 0xE3, 0x22, 0x03},
      {"EF3 fine", 0, E, 0xF3, 0x12, 0x03},
      {"F coarse", 0, F, 0xDF, 0x01, 0xDF},
      {"F00 after FE3: extra fine 0", 0xE3, F, 0x00, 0x21, 0x00},
      {"FF1 fine", 0, F, 0xF1, 0x11, 0x01},
      {"G tone portamento", 0, G, 0x10, 0x03, 0x10},
      {"H vibrato", 0, H, 0x44, 0x04, 0x44},
      {"H40 without depth", 0, H, 0x40, 0x04, 0x00},
      {"I tremor", 0, I, 0x12, 0x20, 0x12},
      {"J arpeggio", 0, J, 0x37, 0x00, 0x37},
      {"K vibrato + slide", 0, K, 0x02, 0x06, 0x02},
      {"L porta + slide", 0, L, 0x02, 0x05, 0x02},
      {"M not played", 0, M, 0x10, 0x7F, 0x10},
      {"O offset", 0, O, 0x08, 0x09, 0x08},
      {"P not played", 0, P, 0x10, 0x7F, 0x10},
      {"Q retrigger", 0, Q, 0x13, 0x19, 0x13},
      {"R tremolo", 0, R, 0x24, 0x07, 0x24},
      {"S0 filter", 0, S, 0x01, 0x10, 0x01},
      {"S1 glissando", 0, S, 0x11, 0x13, 0x01},
      {"S2 finetune", 0, S, 0x25, 0x15, 0x05},
      {"S3 vibrato wave", 0, S, 0x32, 0x14, 0x02},
      {"S4 tremolo wave", 0, S, 0x41, 0x17, 0x01},
      {"S5 not played", 0, S, 0x51, 0x7F, 0x01},
      {"S8 pan", 0, S, 0x8F, 0x08, 0xFF},
      {"SB2 loop", 0, S, 0xB2, 0x16, 0x82},
      {"S00 after SB2", 0xB2, S, 0x00, 0x16, 0x82},
      {"SC cut", 0, S, 0xC3, 0x1C, 0x03},
      {"SD delay", 0, S, 0xD2, 0x1D, 0x02},
      {"SE pattern delay", 0, S, 0xE4, 0x1E, 0x04},
      {"SF invert loop", 0, S, 0xF1, 0x1F, 0x01},
      {"T tempo", 0, T, 0x90, 0x0E, 0x90},
      {"U fine vibrato", 0, U, 0x22, 0x24, 0x22},
      {"V global volume", 0, V, 0x30, 0x23, 0x30},
      {"X80 hard right", 0, X, 0x80, 0x08, 255},
      {"X40 centre", 0, X, 0x40, 0x08, 127},
      {"XA4 surround as centre", 0, X, 0xA4, 0x08, 127},
      {"X81 past the range: hard left", 0, X, 0x81, 0x08, 0},
      {"Z pan", 0, Z, 0x0F, 0x08, 0xFF},
      {"letter past Z", 0, 26, 0x10, 0x7F, 0x10},
      {"no command with a parameter", 0, 0x7F, 0x10, 0x7F, 0x10},
  };
  for (const Case& c : cases) {
    PatternCell cell{0xFF, 0xFF, c.letter, c.parameter, 0xFF};
    std::uint8_t memory = c.memoryBefore;
    ConvertS3mCell(cell, memory);
    EXPECT_EQ(cell.Command, c.command) << c.what;
    EXPECT_EQ(cell.Parameter, c.wantParameter) << c.what;
    EXPECT_EQ(memory, c.parameter != 0 ? c.parameter : c.memoryBefore) << c.what;
  }
}

TEST_F(S3m, ParameterMemoryCarriesAcrossRowsAndPatternsPerChannel) {
  S3mBuilder b;
  // Channel 0: FE3 in pattern 0, F00 in pattern 1. Channel 1: F00 with nothing remembered.
  b.patterns = {Pattern({{0x80, 0x06, 0xE3}}), Pattern({{0x80, 0x06, 0x00, 0x81, 0x06, 0x00}})};
  b.orders = {0, 1, 0xFF};
  ASSERT_EQ(Load(b.Build()), kLoaded);
  EXPECT_EQ(PackedRows(0, 0, 1), (Bytes{0x40, 0xA1, 0x03, 0x00}));
  EXPECT_EQ(PackedRows(1, 0, 1), (Bytes{0x40, 0x21, 0x41, 0x01, 0x00}));
}

TEST_F(S3m, InstrumentsAndSampleRecords) {
  S3mBuilder b;
  using In = S3mBuilder::Instrument;
  b.instruments.push_back(
      In::Of(Ramp(1000)).WithLoop(100, 1200).WithVolume(48).WithRate(16726).WithName("looping past its end"));
  b.instruments.push_back(In::Of(Ramp(1000)).WithLoop(100, 800).WithRate(0).WithName("loop inside"));
  b.instruments.push_back(In::Of({}).WithType(0).WithName("no sample"));
  b.instruments.push_back(In::Of(Ramp(300)).WithLoopPointsOnly(10, 20).WithName("one shot"));
  ASSERT_EQ(Load(b.Build()), kLoaded);
  EXPECT_EQ(song().InstrumentCount, 4);
  EXPECT_STREQ(player.GetInstrumentName(0), "looping past its end");
  EXPECT_EQ(player.GetSampleCount(2), 0);
  EXPECT_STREQ(player.GetInstrumentName(2), "no sample");
  EXPECT_EQ(song().InstrumentBytes, 3u * (31 + 52) + 31);
  // Numbers out of range: the empty text (the zero byte after the title), 0, no change.
  EXPECT_EQ(player.GetSampleCount(4), 0);
  EXPECT_EQ(player.GetInstrumentName(4), song().EmptyText());
  EXPECT_EQ(player.GetSampleName(0, 1), song().EmptyText());
  EXPECT_EQ(player.GetSampleLength(0, 1), 0u);
  EXPECT_EQ(player.GetSampleRate(2, 0), 0);

  struct Want {
    std::uint32_t end, length, loopStart;
    std::uint8_t loopType, volume;
    std::uint16_t rate;
    std::uint32_t periodScale, address;
  };
  const Want want[] = {
      {1000, 1000, 100, 1, 48, 16726, 34254848 / 16726, 0},
      {800, 1000, 100, 1, 64, 0, 34254848, 1001},
      {},
      {300, 300, 10, 0, 64, 8363, 4096, 1802},
  };
  for (unsigned i : {0u, 1u, 3u}) {
    const SampleRecord s = Sample(i);
    EXPECT_EQ(s.SampleEnd, want[i].end) << i;
    EXPECT_EQ(s.SampleLength, want[i].length) << i;
    EXPECT_EQ(s.LoopStart, want[i].loopStart) << i;
    EXPECT_EQ(s.LoopType, want[i].loopType) << i;
    EXPECT_EQ(s.DefaultVolume, want[i].volume) << i;
    EXPECT_EQ(s.MiddleCRate, want[i].rate) << i;
    EXPECT_EQ(s.PeriodScale, want[i].periodScale) << i;
    EXPECT_EQ(s.CardAddress, want[i].address) << i;
    EXPECT_EQ(s.DefaultPan, 0x80) << i;
    EXPECT_EQ(s.SampleBits, 0) << i;
    EXPECT_EQ(s.Muted, 0) << i;
    EXPECT_STREQ(s.SampleName.data(), "") << i;
  }
  EXPECT_EQ(song().CardBankUsage[0], 1802u + 301u);

  // Card memory: the played bytes with bit 7 inverted, then the loop-end fix's byte; only
  // SampleEnd bytes of the second sample are uploaded.
  const Bytes data = Ramp(1000);
  for (const auto& [address, end, loopStart, looping] :
       {std::tuple{0u, 1000u, 100u, true}, std::tuple{1001u, 800u, 100u, true}}) {
    const Bytes card = CardBytes(address, end + 1);
    for (std::uint32_t k = 0; k < end; ++k) ASSERT_EQ(card[k], data[k] ^ 0x80) << address << " byte " << k;
    EXPECT_EQ(card[end], (looping ? data[loopStart] : data[end - 1]) ^ 0x80) << address;
  }
  const Bytes oneShot = CardBytes(1802, 301);
  EXPECT_EQ(oneShot[300], oneShot[299]);

  player.SetSampleMuted(0, 1, 1);
  player.SetSampleMuted(4, 0, 1);
  EXPECT_EQ(player.GetSampleMuted(0, 0), 0);
  player.SetSampleMuted(3, 0, 1);
  EXPECT_EQ(player.GetSampleMuted(3, 0), 1);
  EXPECT_EQ(player.GetSampleMuted(1, 0), 0);
}

TEST_F(S3m, SamplesUploadTheSameByDma) {
  S3mBuilder b;
  b.instruments.push_back(S3mBuilder::Instrument::Of(Ramp(999)));
  b.instruments.push_back(S3mBuilder::Instrument::Of(Ramp(64, 3)).WithLoop(8, 64));
  ASSERT_EQ(Load(b.Build(), /*useDma=*/true), kLoaded);
  EXPECT_EQ(Sample(1).CardAddress, 1024u);  // 999 + 1 raised to a multiple of 32
  const Bytes first = CardBytes(0, 999);
  const Bytes data = Ramp(999);
  for (std::size_t k = 0; k < data.size(); ++k) ASSERT_EQ(first[k], data[k] ^ 0x80) << k;
  const Bytes second = CardBytes(1024, 65);
  EXPECT_EQ(second[64], second[8]);
  EXPECT_EQ(second[0], 3 ^ 0x80);
}

TEST_F(S3m, ModuleBytesEndsAtTheLastSampleAndNotWithoutSamples) {
  S3mBuilder b;
  b.instruments.push_back(S3mBuilder::Instrument::Of(Ramp(40)));
  const Bytes file = b.Build();
  ASSERT_EQ(Load(file), kLoaded);
  EXPECT_EQ(song().ModuleBytes, b.sampleAt[0] + 40);

  player.FreeModule();
  ASSERT_EQ(Load(S3mBuilder{}.Build()), kLoaded);
  EXPECT_EQ(player.CurrentSong().ModuleBytes, 0u) << "no instruments: the position is not added";
}

TEST_F(S3m, SongOnlyReadsNoSampleData) {
  S3mBuilder b;
  b.instruments.push_back(S3mBuilder::Instrument::Of(Ramp(500)).WithName("kept"));
  WriteFile("SONG.S3M", b.Build());
  // Card memory keeps what an earlier load put there.
  const auto card = m.Card()->CardMemory();
  for (std::size_t k = 0; k < 4096; ++k) card[k] = static_cast<std::uint8_t>(k * 13);
  const Bytes cardBefore = CardBytes(0, 4096);
  ASSERT_EQ(player.LoadSongOnly("SONG.S3M", 0, 0), kLoaded);
  EXPECT_STREQ(player.GetInstrumentName(0), "kept");
  EXPECT_EQ(player.GetSampleLength(0, 0), 500u);
  EXPECT_EQ(CardBytes(0, 4096), cardBefore);
  EXPECT_EQ(song().ModuleBytes, 0u);
}

TEST_F(S3m, BadCountsAndPointers) {
  struct Case {
    const char* what;
    std::function<void(S3mBuilder&)> change;
    std::uint8_t error;
  };
  const Case cases[] = {
      {"257 order bytes", [](S3mBuilder& b) { b.orderCountOverride = 257; }, kOutOfMemory},
      {"129 instruments", [](S3mBuilder& b) { b.instrumentCountOverride = 129; }, kOutOfMemory},
      {"257 patterns", [](S3mBuilder& b) { b.patternCountOverride = 257; }, kOutOfMemory},
      {"the pointer block past the file's end",
       [](S3mBuilder& b) {
         b.instruments.push_back(S3mBuilder::Instrument::Of(Ramp(16)));
         b.instrumentCountOverride = 128;
         b.orderCountOverride = 256;
         b.patternCountOverride = 256;
       },
       kFileReadError},
  };
  for (const Case& c : cases) {
    S3mBuilder b;
    c.change(b);
    EXPECT_EQ(Load(b.Build()), c.error) << c.what;
    EXPECT_EQ(song().PatternBlock, kNoBlock) << c.what;
    EXPECT_EQ(song().InstrumentBlock, kNoBlock) << c.what;
  }
}

// A file cut short: a pattern past its end is empty rows, a pattern whose data it cuts
// decodes as far as the data goes, a sample it cuts plays as far as its data goes.
TEST_F(S3m, CutShortDataLoads) {
  {
    S3mBuilder b;
    b.patternPointerOverride = 0xFFFF;
    const Bytes file = b.Build();
    ASSERT_EQ(Load(file), kLoaded);
    EXPECT_EQ(PackedRows(0, 0, 64), Bytes(64, 0));
    EXPECT_EQ(song().MissingBytes, 0xFFFF0u + 2 - file.size());  // at least its length word is missing
  }
  {
    S3mBuilder b;
    b.patterns = {Bytes(64, 0)};
    b.patterns[0][0] = 0x21;  // row 0: channel 1, note C-4, instrument 1
    b.patterns[0][1] = 0x40;
    b.patterns[0][2] = 0x01;
    Bytes file = b.Build();
    const std::size_t pointerAt = 96 + b.orders.size();
    const std::size_t patternAt = std::size_t{file[pointerAt]} * 16 + std::size_t{file[pointerAt + 1]} * 4096;
    file[patternAt] = 0xFF;
    file[patternAt + 1] = 0xFF;
    ASSERT_EQ(Load(file), kLoaded);
    EXPECT_EQ(PackedRows(0, 0, 1), (Bytes{0x21, 0x40, 0x00, 0x00}));
    EXPECT_EQ(song().DescribedBytes, patternAt + 2 + 0xFFFF);
    EXPECT_EQ(song().MissingBytes, patternAt + 2 + 0xFFFF - file.size());
  }
  {
    S3mBuilder b;
    b.instruments.push_back(S3mBuilder::Instrument::Of(Ramp(3000)).WithLoop(1000, 2500));
    Bytes file = b.Build();
    file.resize(b.sampleAt[0] + 1800);  // 1,800 of its 3,000 bytes
    ASSERT_EQ(Load(file), kLoaded);
    const SampleRecord s = Sample(0);
    EXPECT_EQ(s.SampleLength, 1800u);
    EXPECT_EQ(s.SampleEnd, 1800u);
    EXPECT_EQ(s.LoopType, 1);
    EXPECT_EQ(song().MissingBytes, 1200u);
    Bytes expected = Ramp(1800);
    for (std::uint8_t& x : expected) x ^= 0x80;  // stored unsigned, played signed
    expected.push_back(expected[1000]);          // the loop start after the end
    EXPECT_EQ(CardBytes(s.CardAddress, 1801), expected);
  }
  {
    S3mBuilder b;  // instrument records past the file's end are still a read error
    b.instruments.push_back(S3mBuilder::Instrument::Of(Ramp(16)));
    Bytes file = b.Build();
    const std::size_t pointerAt = 96 + b.orders.size();
    file[pointerAt] = 0xFF;
    file[pointerAt + 1] = 0x0F;
    EXPECT_EQ(Load(file), kFileReadError);
  }
}

// Takes DOS memory from the bottom so that the largest block starts `paragraphs` below the
// storage ceiling.
void LeaveBelowCeiling(machine::Machine& m, std::uint16_t paragraphs) {
  const std::uint32_t take = kStorageCeiling - (machine::Dos::kFirstFreeParagraph + 1) - paragraphs - 1;
  ASSERT_TRUE(m.DosServices().AllocateMemory(static_cast<std::uint16_t>(take)).Ok());
}

TEST_F(S3m, LastPatternAtTheFileEndLoadsThoughItsLengthCountsTheWord) {
  // 64 rows of three full entries make the file longer than detection's 1,084 bytes.
  Bytes data;
  for (int row = 0; row < 64; ++row) {
    for (std::uint8_t ch = 0; ch < 3; ++ch) {
      const Bytes entry{static_cast<std::uint8_t>(0xE0 | ch), 0x40, 0x01, 0x20, 0x01, 0x06};
      data.insert(data.end(), entry.begin(), entry.end());
    }
    data.push_back(0);
  }
  S3mBuilder b;
  b.instruments.clear();
  b.patterns = {data};
  const Bytes built = b.Build();
  const std::size_t pointerAt = 96 + b.orders.size();
  const std::size_t patternAt = std::size_t{built[pointerAt]} * 16 + std::size_t{built[pointerAt + 1]} * 4096;
  struct Case {
    const char* what;
    std::size_t missing;  // bytes of L missing at the file's end
    std::uint32_t missingData;
  };
  const Case cases[] = {
      {"the file ends where the data does (L counts its word)", 2, 0},
      {"one byte more than the data", 1, 0},
      {"a byte of the data itself is missing: cut short", 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes file(built.begin(), built.begin() + static_cast<std::ptrdiff_t>(patternAt + 2 + data.size() + 2 - c.missing));
    ASSERT_EQ(Load(file), kLoaded);
    EXPECT_EQ(song().MissingBytes, c.missingData);
    if (c.missingData == 0) {
      EXPECT_EQ(PackedRows(0, 63, 1), PackedRows(0, 0, 1));
    }
  }
}

TEST_F(S3m, StorageCeiling) {
  struct Case {
    const char* what;
    std::uint16_t paragraphs;
    unsigned instruments, patterns;
    std::uint8_t error;
  };
  const Case cases[] = {
      // An instrument record is 83 bytes: the second one crosses 160 bytes; sixteen end
      // exactly at 83 paragraphs, which is reaching the ceiling; fifteen leave room for one
      // empty pattern after the shrunk block and its control block.
      {"instrument records cross the ceiling", 10, 2, 1, kOutOfMemory},
      {"the sixteenth record ends exactly at it", 83, 16, 1, kOutOfMemory},
      {"fifteen stop short of it", 83, 15, 1, kLoaded},
      // Empty patterns are 64 bytes; the emptied instrument block keeps its control block,
      // so 9 paragraphs leave 8 for patterns: two fill them, a third starts at the ceiling.
      {"two patterns fill it exactly", 9, 0, 2, kLoaded},
      {"a third starts at the ceiling", 9, 0, 3, kOutOfMemory},
      {"a pattern that crosses it row by row", 11, 0, 3, kOutOfMemory},
  };
  for (const Case& c : cases) {
    machine::Machine fresh;
    fresh.DosServices().SetCurrentDirectory(Folder());
    LeaveBelowCeiling(fresh, c.paragraphs);
    Player p(fresh);
    p.SetGusPort(0x220);
    S3mBuilder b;
    for (unsigned i = 0; i < c.instruments; ++i) b.instruments.push_back(S3mBuilder::Instrument::Of(Ramp(16)));
    b.patterns.assign(c.patterns, Bytes(64, 0));
    WriteFile("CEIL.S3M", b.Build());
    EXPECT_EQ(p.LoadModule("CEIL.S3M", 0, false), c.error) << c.what;
  }
}

}  // namespace
}  // namespace player
