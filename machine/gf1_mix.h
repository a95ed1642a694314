// The GF1 sound engine's inner loops, shared by the engine (gf1_voice.cpp) and the vector
// kernels (gf1_mix.cpp: SSE2; gf1_mix_avx2.cpp): reading card memory as the chip does, the
// gain split that keeps every product in 32 bits, and the run, the frames of one voice
// between two of its boundaries at fixed gains, with the plain loops and the choice of
// path. Internal to machine/.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "machine/gf1.h"

namespace machine::gf1_mix {

constexpr std::uint32_t kMemoryMask = Gf1::kMemoryBytes - 1;

// The byte address of a 16-bit voice's sample index A: bits 19-18 keep the 256 KB bank, the
// rest doubles within it, so 16-bit data never leaves its bank.
constexpr std::uint32_t SixteenBitByteAddress(std::uint32_t a) { return (a & 0xC0000) | ((a & 0x1FFFF) << 1); }

template <bool kSixteen>
inline std::int32_t SampleAt(const std::uint8_t* dram, std::uint32_t index) {
  if constexpr (kSixteen) {
    const std::uint32_t b = SixteenBitByteAddress(index & kMemoryMask);
    return static_cast<std::int16_t>(dram[b] | (dram[b + 1] << 8));
  } else {
    return static_cast<std::int8_t>(dram[index & kMemoryMask]) * 256;
  }
}

// Linear interpolation between the sample at the integer address and the one after it in
// memory, also at a loop end: the byte past the end is heard.
template <bool kSixteen>
inline std::int32_t Interpolated(const std::uint8_t* dram, std::int64_t address) {
  const auto index = static_cast<std::uint32_t>(address >> 9);
  const auto fraction = static_cast<std::int32_t>(address & 511);
  const std::int32_t a = SampleAt<kSixteen>(dram, index);
  const std::int32_t b = SampleAt<kSixteen>(dram, index + 1);
  return a + (((b - a) * fraction) >> 9);
}

// A gain G below 2^24 (the volume law's unity) split as G = high x 2^12 + low, so a sample's
// share floor(s x G / 2^24) is (s x high + ((s x low) >> 12)) >> 12 in 32-bit arithmetic, the
// same value for every 16-bit s (the low part's floor cannot carry past the next 2^12).
struct SplitGain {
  std::int32_t high;
  std::int32_t low;
};
constexpr int kSplitShift = 12;
inline SplitGain Split(std::int64_t gain) {
  return {static_cast<std::int32_t>(gain >> kSplitShift), static_cast<std::int32_t>(gain & ((1 << kSplitShift) - 1))};
}
inline std::int32_t Share(std::int32_t sample, SplitGain g) {
  return (sample * g.high + ((sample * g.low) >> kSplitShift)) >> kSplitShift;
}

// A run: `frames` frames of one voice stepping `velocity` (1/512 sample) per frame from
// `address` (20.9) with no boundary among them, added into `left` and `right` at fixed gains.
struct Run {
  std::int32_t* left;
  std::int32_t* right;
  const std::uint8_t* dram;
  std::size_t frames;
  std::int64_t address;
  std::int64_t velocity;
  SplitGain leftGain;
  SplitGain rightGain;
};

// The vector paths' kernels: each mixes the leading frames of a run whose neighbours never
// wrap (see Contiguous in gf1_mix.cpp) in its own step and returns how many it mixed; the
// caller finishes the rest. The AVX2 kernels take runs of at most two samples a frame and
// mix none of a faster one; they read card memory up to 32 bytes past a run's last pair,
// which the card's memory is padded for.
template <bool kSixteen>
std::size_t MixVectorSse2(const Run& run);
template <bool kSixteen>
std::size_t MixVectorAvx2(const Run& run);
// Whether this processor (and its system) runs AVX2 code.
bool Avx2Available();

// The plain loops, the reference every other path must match sample for sample.

// Anywhere in memory: each neighbour through its address wrap.
template <bool kSixteen>
inline std::int64_t MixAnywhere(const Run& run) {
  std::int64_t address = run.address;
  for (std::size_t i = 0; i < run.frames; ++i) {
    const std::int32_t sample = Interpolated<kSixteen>(run.dram, address);
    run.left[i] += Share(sample, run.leftGain);
    run.right[i] += Share(sample, run.rightGain);
    address += run.velocity;
  }
  return address;
}

// Where no neighbour wraps (8-bit: below the top of memory; 16-bit: below the top of the
// 128 K-sample block) the two neighbours are one load: a byte pair, a word pair.
// For 8-bit data a x 256 + (((b - a) x 256 x fraction) >> 9) is
// a x 256 + (((b - a) x fraction) >> 1).
template <bool kSixteen>
inline std::int32_t ContiguousSample(const std::uint8_t* dram, std::int64_t address) {
  const auto index = static_cast<std::uint32_t>(address >> 9);
  const auto fraction = static_cast<std::int32_t>(address & 511);
  if constexpr (kSixteen) {
    std::uint32_t pair;
    std::memcpy(&pair, dram + SixteenBitByteAddress(index), sizeof pair);
    const std::int32_t a = static_cast<std::int16_t>(pair & 0xFFFF);
    const std::int32_t b = static_cast<std::int16_t>(pair >> 16);
    return a + (((b - a) * fraction) >> 9);
  } else {
    std::uint16_t pair;
    std::memcpy(&pair, dram + index, sizeof pair);
    const std::int32_t a = static_cast<std::int8_t>(pair & 0xFF);
    const std::int32_t b = static_cast<std::int8_t>(pair >> 8);
    return a * 256 + (((b - a) * fraction) >> 1);
  }
}

// The frames of a contiguous run from `first` on, one at a time.
template <bool kSixteen>
inline std::int64_t MixContiguousFrom(const Run& run, std::size_t first) {
  std::int64_t address = run.address + static_cast<std::int64_t>(first) * run.velocity;
  for (std::size_t i = first; i < run.frames; ++i) {
    const std::int32_t sample = ContiguousSample<kSixteen>(run.dram, address);
    run.left[i] += Share(sample, run.leftGain);
    run.right[i] += Share(sample, run.rightGain);
    address += run.velocity;
  }
  return address;
}

// Whether every index of a run from `first` to `last` (either order) has its neighbour in
// the next byte or word.
template <bool kSixteen>
inline bool Contiguous(std::int64_t first, std::int64_t last) {
  const auto low = static_cast<std::uint32_t>(std::min(first, last) >> 9);
  const auto high = static_cast<std::uint32_t>(std::max(first, last) >> 9);
  if constexpr (kSixteen) return (low >> 17) == (high >> 17) && (high & 0x1FFFF) != 0x1FFFF;
  return high < kMemoryMask;
}

// Mixes a run on the given path; returns the address after its last step. Every path gives
// the same samples; a run shorter than a kernel's step goes straight to the plain loop.
template <bool kSixteen>
inline std::int64_t MixRun(Gf1::MixPath path, const Run& run) {
  const std::int64_t last = run.address + static_cast<std::int64_t>(run.frames - 1) * run.velocity;
  if (!Contiguous<kSixteen>(run.address, last)) return MixAnywhere<kSixteen>(run);
  if (run.frames < 8 || path == Gf1::MixPath::kScalar) return MixContiguousFrom<kSixteen>(run, 0);
  std::size_t done = 0;
  if (path == Gf1::MixPath::kAvx2) done = MixVectorAvx2<kSixteen>(run);
  // A run too fast for the AVX2 kernels, and the frames short of their step, go through the
  // SSE2 kernel.
  if (run.frames - done >= 8) {
    Run rest = run;
    rest.left += done;
    rest.right += done;
    rest.frames -= done;
    rest.address += static_cast<std::int64_t>(done) * run.velocity;
    done += MixVectorSse2<kSixteen>(rest);
  }
  return MixContiguousFrom<kSixteen>(run, done);
}

}  // namespace machine::gf1_mix
