// Where the parts of a MOD file lie. Two layouts exist: the 31-sample one with a tag at 1080
// that names the channels, and the 15-sample one of the first Soundtrackers, whose 600-byte
// header has no tag and always means four channels. Multi-byte values are big-endian.
#pragma once

#include <cstddef>
#include <cstdint>

namespace player {

struct ModLayout {
  unsigned samples;           // sample headers, 30 bytes each from offset 20
  std::size_t songLength;     // the order count byte
  std::size_t restartByte;    // a restart position (31 samples) or the song's tempo (15)
  std::size_t orderTable;     // 128 pattern numbers
  std::uint32_t patternData;  // the first pattern
};

inline constexpr std::size_t kModTitleBytes = 20;
inline constexpr std::size_t kModSampleHeaders = 20;
inline constexpr std::size_t kModSampleHeaderBytes = 30;
inline constexpr std::size_t kModOrders = 128;
inline constexpr unsigned kModRows = 64;

inline constexpr ModLayout kModLayout31{31, 950, 951, 952, 1084};
inline constexpr ModLayout kModLayout15{15, 470, 471, 472, 600};

// How a recognised MOD file is read.
enum class ModVariant : std::uint8_t {
  kTagged,          // 31 samples, each pattern 64 rows of ChannelCount cells
  kPairedPatterns,  // "FLT8": each 8-channel pattern is two 4-channel patterns in a row
  kSoundtracker,    // 15 samples, no tag, 4 channels
};

}  // namespace player
