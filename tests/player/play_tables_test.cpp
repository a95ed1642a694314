// The playback tables at their telling entries, and the tick arithmetic.
#include <gtest/gtest.h>

#include "player/play/tables.h"
#include "player/play/tick_timing.h"

namespace player {
namespace {

TEST(PlayTables, PeriodTableTellingEntries) {
  const PeriodTableType& t = PeriodTable();
  EXPECT_EQ(t[0][0], 1712);
  EXPECT_EQ(t[1][0], 1616);
  EXPECT_EQ(t[11][0], 907);
  EXPECT_EQ(t[11][63], 857);
  for (unsigned i = 1; i < 768; ++i) {
    EXPECT_LE(t[i / 64][i % 64], t[(i - 1) / 64][(i - 1) % 64]) << i;
  }
}

TEST(PlayTables, SemitoneMapRanges) {
  const SemitoneMapType& map = SemitoneMap();
  struct Case {
    unsigned period;
    unsigned semitone;
  };
  const Case cases[] = {
      // clang-format off
      {1813, 0}, {1712, 0},   // semitone 0 runs to the top of the normalised range
      {1711, 1}, {1616, 1},   // C# starts below C's bound
      {1615, 2}, {1524, 2},  {1440, 3}, {1356, 4}, {1280, 5}, {1208, 6},
      {1140, 7}, {1076, 8},  {1016, 9},
      {1015, 10}, {960, 10},  // the last listed bound
      {959, 11}, {0, 11},     // everything below is B
      // clang-format on
  };
  for (const Case& c : cases) EXPECT_EQ(map[c.period], c.semitone) << c.period;
}

TEST(PlayTables, RateConstantsGiveC4At194) {
  EXPECT_EQ(RateConstants[0], 332528u);
  EXPECT_EQ(RateConstants[14], 332528u);
  EXPECT_EQ(RateConstants[15], 355935u);
  EXPECT_EQ(RateConstants[24], 570604u);
  EXPECT_EQ(RateConstants[32], 759819u);
  EXPECT_EQ(RateConstants[14] / PeriodTable()[0][0], 194u);  // C-4 of an 8,363 Hz sample
  for (unsigned i = 15; i <= 32; ++i) EXPECT_GT(RateConstants[i], RateConstants[i - 1]) << i;
}

TEST(PlayTables, VolumeCurveTellingEntries) {
  const VolumeCurveType& c = VolumeCurve();
  const std::pair<unsigned, std::uint16_t> telling[] = {
      {0, 0x4000},   {1, 0x7000},   {2, 0x7FF0},   {3, 0x8FF0},   {4, 0x9400},   {6, 0x9FF0},   {8, 0xA600},
      {12, 0xB100},  {16, 0xB700},  {24, 0xC180},  {32, 0xC780},  {48, 0xD1C0},  {64, 0xD7C0},  {96, 0xE1E0},
      {128, 0xE7E0}, {160, 0xEDE0}, {192, 0xF1F0}, {224, 0xF4F0}, {255, 0xF7E0}, {256, 0xF7F0},
  };
  for (const auto& [i, word] : telling) EXPECT_EQ(c[i], word) << i;
}

TEST(PlayTables, VolumeCurveShape) {
  const VolumeCurveType& c = VolumeCurve();
  const double full = VolumeAmplitude(c[256]);
  for (unsigned i = 0; i <= 256; ++i) {
    EXPECT_EQ(c[i] & 0xF, 0) << i;
    if (i > 0) {
      EXPECT_GE(c[i], c[i - 1]) << i;
    }
    if (i >= 64) {
      const double ideal = i / 256.0;
      EXPECT_NEAR(VolumeAmplitude(c[i]) / full, ideal, ideal * 0.01) << i;
    }
  }
}

TEST(PlayTables, AutoVolumeTableByChannels) {
  const std::pair<unsigned, unsigned> cases[] = {
      {1, 64},  {5, 64},  {6, 63},  {8, 62},  {10, 61}, {13, 60}, {14, 59}, {16, 58}, {18, 58},
      {19, 57}, {22, 56}, {24, 56}, {25, 56}, {26, 55}, {29, 55}, {30, 54}, {32, 54},
  };
  for (const auto& [channels, scale] : cases) EXPECT_EQ(AutoVolumeTable[channels - 1], scale) << channels;
}

TEST(PlayTables, VolumeScaleAndTable) {
  EXPECT_EQ(VolumeScale(48, 4), 64);  // the plain curve
  EXPECT_EQ(VolumeScale(0, 4), 16);
  EXPECT_EQ(VolumeScale(255, 24), 56);  // by channel count
  EXPECT_EQ(VolumeScale(250, 4), 10);   // Volume + 16 wraps at 256

  const VolumeTableType plain = BuildVolumeTable(64);
  for (unsigned i = 0; i <= 256; ++i) EXPECT_EQ(plain[i], VolumeCurve()[i]) << i;

  const VolumeTableType quiet = BuildVolumeTable(16);
  EXPECT_EQ(quiet[0], 0x4000);
  EXPECT_EQ(quiet[256], 0x4000 + ((0xF7F0 - 0x4000) * 16 >> 6));

  // Scales above 66 push the loudest entries past 16 bits; they wrap as the register takes them.
  const VolumeTableType loud = BuildVolumeTable(80);
  EXPECT_EQ(loud[256], static_cast<std::uint16_t>(0x4000 + ((0xF7F0 - 0x4000) * 80 >> 6)));
  EXPECT_LT(loud[256], loud[64]);  // entry 64 still fits, entry 256 has wrapped
}

TEST(PlayTables, WaveTables) {
  const auto& w = WaveTables();
  EXPECT_EQ(w[kWaveSine][0], 0);
  EXPECT_EQ(w[kWaveSine][64], 256);
  EXPECT_EQ(w[kWaveSine][192], -256);
  EXPECT_EQ(w[kWaveSine][32], 181);  // 256 x sin(pi/4) = 181.02
  EXPECT_EQ(w[kWaveRampDown][0], 256);
  EXPECT_EQ(w[kWaveRampDown][255], -254);
  EXPECT_EQ(w[kWaveSquare][127], 256);
  EXPECT_EQ(w[kWaveSquare][128], -256);
  EXPECT_EQ(w[kWaveRampUp][0], -256);
  EXPECT_EQ(w[kWaveRampUp][255], 254);
  int distinct = 0;
  for (int i = 0; i < 256; ++i) {
    EXPECT_GE(w[kWaveRandom][i], -256);
    EXPECT_LE(w[kWaveRandom][i], 255);
    if (i > 0 && w[kWaveRandom][i] != w[kWaveRandom][i - 1]) ++distinct;
  }
  EXPECT_GT(distinct, 200);
}

TEST(PlayTickTiming, TicksPerSecondUnderBothRules) {
  struct Case {
    std::uint8_t tempo;
    bool s3m;
    std::uint16_t q;
  };
  const Case cases[] = {
      // clang-format off
      {125, true, 50}, {125, false, 50},  // the two rules agree for most tempos
      {82, true, 32},  {82, false, 33},   // the first tempo where they differ
      {150, true, 60}, {150, false, 60},
      {2, true, 0},    {2, false, 0},     // no ticks at all
      {255, true, 102}, {255, false, 102},
      // clang-format on
  };
  for (const Case& c : cases) EXPECT_EQ(TicksPerSecond(c.tempo, c.s3m), c.q) << int{c.tempo} << " " << c.s3m;
}

TEST(PlayTickTiming, TickIncrementAtBothRates) {
  struct Case {
    std::uint16_t q, rate;
    std::uint32_t increment;
  };
  const Case cases[] = {
      // clang-format off
      {50, kCardTimerRate, 0x0A3D70A3}, {50, kPitRate, 0x0CCCCCCC},  // tempo 125
      {60, kCardTimerRate, 0x0C49BA5E}, {60, kPitRate, 0x0F5C28F5},  // tempo 150
      // clang-format on
      {0, kPitRate, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(TickIncrement(c.q, c.rate), c.increment) << c.q << "/" << c.rate;
  // Equal to the exact floor of the 48-bit quotient for every tick rate.
  for (std::uint16_t q = 0; q <= 102; ++q) {
    for (std::uint16_t rate : {kCardTimerRate, kPitRate}) {
      EXPECT_EQ(TickIncrement(q, rate), static_cast<std::uint32_t>((std::uint64_t{q} << 32) / rate));
    }
  }
}

}  // namespace
}  // namespace player
