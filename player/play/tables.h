// The playback tables: periods by semitone, the semitone of a period, the card's frequency
// numerator per voice count, the volume curve and scales and the five modulation waveforms.
// All but the volume table are fixed; they are built once, on first use. (The finetune rates
// are shared with the MOD and XM loaders: player/load/mod_finetune.h.)
#pragma once

#include <array>
#include <cstdint>

namespace player {

// Frequency numerator per number of channels (index 0..32): frequency control value =
// RateConstant / period, so a period of 1712 plays at 8,363 Hz whatever the card's output rate
// (617,400 / voices Hz, at least 14 voices). Listed: the values are the card's, measured.
extern const std::array<std::uint32_t, 33> RateConstants;

// Volume scale per channel count (index = channels - 1): fewer voices may be louder.
extern const std::array<std::uint8_t, 32> AutoVolumeTable;

// Semitone s (0..11) plus f/64 of a semitone: period = 1712 x 2^(-(64 s + f) / 768), rounded.
using PeriodTableType = std::array<std::array<std::uint16_t, 64>, 12>;
// Semitone whose period range holds a period normalised to 0..1813.
using SemitoneMapType = std::array<std::uint8_t, 1814>;
// GF1 volume words for 0..256 (a 4-bit exponent over an 8-bit mantissa, low nibble 0).
using VolumeCurveType = std::array<std::uint16_t, 257>;
// One modulation waveform of amplitude 256.
using WaveTable = std::array<std::int16_t, 256>;

enum WaveForm : std::uint8_t {
  kWaveSine = 0,
  kWaveRampDown = 1,
  kWaveSquare = 2,
  kWaveRandom = 3,
  kWaveRampUp = 4,
};
constexpr unsigned kWaveFormCount = 5;

const PeriodTableType& PeriodTable();
const SemitoneMapType& SemitoneMap();
const VolumeCurveType& VolumeCurve();
const std::array<WaveTable, kWaveFormCount>& WaveTables();

// The volume table StartPlayback builds from a scale S (64 reproduces the curve, smaller
// scales pull every level towards the silence floor). Values are truncated to 16 bits, so
// scales above 66 wrap the loudest entries, as the card's register would take them.
using VolumeTableType = std::array<std::uint16_t, 257>;
VolumeTableType BuildVolumeTable(std::uint8_t scale);
// The scale StartPlayback chooses: by channel count for Volume 255, else Volume + 16 (mod 256).
std::uint8_t VolumeScale(std::uint8_t volume, unsigned usedChannels);

// Amplitude of a GF1 volume word, proportional to 2^e x (256 + m).
constexpr std::uint32_t VolumeAmplitude(std::uint16_t word) { return (256u + ((word >> 4) & 0xFFu)) << (word >> 12); }

}  // namespace player
