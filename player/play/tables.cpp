// How each playback table is made: listed where the values are measurements of the card,
// computed at first use where they follow a formula.
#include "player/play/tables.h"

#include <cmath>
#include <cstddef>

namespace player {

const std::array<std::uint32_t, 33> RateConstants = {
    332528, 332528, 332528, 332528, 332528, 332528, 332528, 332528,  //  0..7 (14 voices)
    332528, 332528, 332528, 332528, 332528, 332528, 332528,          //  8..14
    355935, 379909, 403981, 427537, 451216, 474580,                  // 15..20
    498793, 521869, 547183, 570604, 593705, 618756,                  // 21..26
    640372, 663553, 688475, 711870, 736910, 759819,                  // 27..32
};

const std::array<std::uint8_t, 32> AutoVolumeTable = {
    64, 64, 64, 64, 64,  //  1..5 channels
    63, 63, 62, 62,      //  6..9
    61, 61, 60, 60,      // 10..13
    59, 59, 58, 58, 58,  // 14..18
    57, 57, 57,          // 19..21
    56, 56, 56, 56,      // 22..25
    55, 55, 55, 55,      // 26..29
    54, 54, 54,          // 30..32
};

namespace {

PeriodTableType MakePeriodTable() {
  PeriodTableType table{};
  for (unsigned s = 0; s < 12; ++s) {
    for (unsigned f = 0; f < 64; ++f) {
      const double period = 1712.0 * std::exp2(-static_cast<double>(64 * s + f) / 768.0);
      table[s][f] = static_cast<std::uint16_t>(std::lround(period));
    }
  }
  return table;
}

// The semitone ranges are bounded by the periods of C..A# in the 1712 scale: 1712..1813 is
// semitone 0, 1616..1711 semitone 1, ..., 960..1015 semitone 10, and everything below 960
// semitone 11.
SemitoneMapType MakeSemitoneMap() {
  static constexpr std::array<std::uint16_t, 11> kLowerBounds = {1712, 1616, 1524, 1440, 1356, 1280,
                                                                 1208, 1140, 1076, 1016, 960};
  SemitoneMapType map{};
  for (std::size_t x = 0; x < map.size(); ++x) {
    std::uint8_t semitone = 11;
    for (std::size_t s = 0; s < kLowerBounds.size(); ++s) {
      if (x >= kLowerBounds[s]) {
        semitone = static_cast<std::uint8_t>(s);
        break;
      }
    }
    map[x] = semitone;
  }
  return map;
}

// The GF1 volume word whose amplitude (256 + m) x 2^e is nearest to `numerator / denominator`,
// never above exponent 15.
std::uint16_t NearestVolumeWord(std::uint64_t numerator, std::uint64_t denominator) {
  unsigned e = 0;
  while (e < 15 && numerator >= (std::uint64_t{512} << e) * denominator) ++e;
  std::uint64_t mantissa = (numerator + ((denominator << e) >> 1)) / (denominator << e);  // 256..512
  if (mantissa >= 512 && e < 15) {
    ++e;
    mantissa = 256;
  }
  if (mantissa > 511) mantissa = 511;
  if (mantissa < 256) mantissa = 256;
  return static_cast<std::uint16_t>((e << 12) | ((mantissa - 256) << 4));
}

// The curve passes through these entries. From 64 upwards they lie within 1 % of a straight
// amplitude line (entry i = i/256 of entry 256); below that they fall off faster towards the
// floor 4000h, which the card plays as silence.
struct CurvePoint {
  std::uint16_t index;
  std::uint16_t word;
};
constexpr std::array<CurvePoint, 20> kCurvePoints = {{
    {0, 0x4000},   {1, 0x7000},   {2, 0x7FF0},   {3, 0x8FF0},   {4, 0x9400},   {6, 0x9FF0},   {8, 0xA600},
    {12, 0xB100},  {16, 0xB700},  {24, 0xC180},  {32, 0xC780},  {48, 0xD1C0},  {64, 0xD7C0},  {96, 0xE1E0},
    {128, 0xE7E0}, {160, 0xEDE0}, {192, 0xF1F0}, {224, 0xF4F0}, {255, 0xF7E0}, {256, 0xF7F0},
}};

// Between two listed entries the amplitude runs in a straight line, rounded to the nearest
// volume word: the curve stays non-decreasing, and above 64 it keeps the listed entries'
// closeness to i/256 of full scale.
VolumeCurveType MakeVolumeCurve() {
  VolumeCurveType curve{};
  for (std::size_t p = 0; p + 1 < kCurvePoints.size(); ++p) {
    const CurvePoint a = kCurvePoints[p];
    const CurvePoint b = kCurvePoints[p + 1];
    const std::uint64_t ampA = VolumeAmplitude(a.word);
    const std::uint64_t ampB = VolumeAmplitude(b.word);
    const std::uint64_t span = b.index - a.index;
    curve[a.index] = a.word;
    for (unsigned i = a.index + 1u; i < b.index; ++i) {
      const std::uint64_t t = i - a.index;
      curve[i] = NearestVolumeWord(ampA * (span - t) + ampB * t, span);
    }
  }
  curve[256] = kCurvePoints.back().word;
  return curve;
}

std::array<WaveTable, kWaveFormCount> MakeWaveTables() {
  std::array<WaveTable, kWaveFormCount> waves{};
  const double kTwoPi = 6.283185307179586;
  // The random waveform: a fixed linear congruential sequence (constants of the classic C
  // library generator, seed 1), nine bits of each value taken as -256..255.
  std::uint32_t seed = 1;
  for (int i = 0; i < 256; ++i) {
    waves[kWaveSine][i] = static_cast<std::int16_t>(std::lround(256.0 * std::sin(kTwoPi * i / 256.0)));
    waves[kWaveRampDown][i] = static_cast<std::int16_t>(256 - 2 * i);
    waves[kWaveSquare][i] = static_cast<std::int16_t>(i < 128 ? 256 : -256);
    seed = seed * 1103515245u + 12345u;
    waves[kWaveRandom][i] = static_cast<std::int16_t>(static_cast<int>((seed >> 16) & 511u) - 256);
    waves[kWaveRampUp][i] = static_cast<std::int16_t>(-256 + 2 * i);
  }
  return waves;
}

}  // namespace

const PeriodTableType& PeriodTable() {
  static const PeriodTableType table = MakePeriodTable();
  return table;
}

const SemitoneMapType& SemitoneMap() {
  static const SemitoneMapType map = MakeSemitoneMap();
  return map;
}

const VolumeCurveType& VolumeCurve() {
  static const VolumeCurveType curve = MakeVolumeCurve();
  return curve;
}

const std::array<WaveTable, kWaveFormCount>& WaveTables() {
  static const std::array<WaveTable, kWaveFormCount> waves = MakeWaveTables();
  return waves;
}

VolumeTableType BuildVolumeTable(std::uint8_t scale) {
  const VolumeCurveType& curve = VolumeCurve();
  VolumeTableType table{};
  table[0] = curve[0];
  for (std::size_t i = 1; i < table.size(); ++i) {
    const std::uint32_t above = static_cast<std::uint32_t>(curve[i] - curve[0]);
    table[i] = static_cast<std::uint16_t>(curve[0] + ((above * scale) >> 6));
  }
  return table;
}

std::uint8_t VolumeScale(std::uint8_t volume, unsigned usedChannels) {
  if (volume == 255) {
    const unsigned channels = usedChannels == 0 ? 1 : (usedChannels > 32 ? 32 : usedChannels);
    return AutoVolumeTable[channels - 1];
  }
  return static_cast<std::uint8_t>(volume + 16);
}

}  // namespace player
