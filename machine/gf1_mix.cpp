// The GF1's SSE2 mixing kernels: eight frames of a run at a time, to the scalar loops' values.
#include "machine/gf1_mix.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace machine::gf1_mix {

namespace {

#if defined(__SSE2__)
// Eight frames at a time. Each share is two multiply-adds of the sample's 16 bits with the
// gain's halves; the fractions run in 16-bit lanes, whose low 9 bits do not care how the
// sum wraps. Returns how many frames it mixed (a multiple of 8).
template <bool kSixteen>
std::size_t Sse2Kernel(const Run& run) {
  const std::uint8_t* dram = run.dram;
  const std::size_t frames = run.frames;
  std::int64_t address = run.address;
  const std::int64_t velocity = run.velocity;
  const SplitGain left = run.leftGain;
  const SplitGain right = run.rightGain;
  const __m128i leftHigh = _mm_set1_epi32(left.high);
  const __m128i leftLow = _mm_set1_epi32(left.low);
  const __m128i rightHigh = _mm_set1_epi32(right.high);
  const __m128i rightLow = _mm_set1_epi32(right.low);
  const __m128i fractionMask = _mm_set1_epi16(511);
  const auto a0 = static_cast<std::uint16_t>(address);
  const auto v = static_cast<std::uint16_t>(velocity);
  __m128i position =
      _mm_setr_epi16(static_cast<short>(a0), static_cast<short>(a0 + v), static_cast<short>(a0 + 2 * v),
                     static_cast<short>(a0 + 3 * v), static_cast<short>(a0 + 4 * v), static_cast<short>(a0 + 5 * v),
                     static_cast<short>(a0 + 6 * v), static_cast<short>(a0 + 7 * v));
  const __m128i positionStep = _mm_set1_epi16(static_cast<short>(8 * v));
  const auto share = [](__m128i sample, __m128i high, __m128i low) {
    // The sample fits 16 bits, so each 32-bit lane's multiply-add is sample x gain half.
    const __m128i lowPart = _mm_srai_epi32(_mm_madd_epi16(sample, low), kSplitShift);
    return _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(sample, high), lowPart), kSplitShift);
  };
  const auto add = [](std::int32_t* to, __m128i value) {
    auto* p = reinterpret_cast<__m128i*>(to);
    _mm_storeu_si128(p, _mm_add_epi32(_mm_loadu_si128(p), value));
  };
  std::size_t i = 0;
  for (; i + 8 <= frames; i += 8) {
    const __m128i fraction = _mm_and_si128(position, fractionMask);
    position = _mm_add_epi16(position, positionStep);
    __m128i first;
    __m128i second;
    if constexpr (kSixteen) {
      // Word pairs (a, b) times (-fraction, fraction) make (b - a) x fraction in one
      // multiply-add, exact in 32 bits.
      std::uint32_t pairs[8];
      for (int k = 0; k < 8; ++k) {
        const auto index = static_cast<std::uint32_t>((address + k * velocity) >> 9);
        std::memcpy(&pairs[k], dram + SixteenBitByteAddress(index), sizeof pairs[k]);
      }
      const __m128i pairLow = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pairs));
      const __m128i pairHigh = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pairs + 4));
      const __m128i negated = _mm_sub_epi16(_mm_setzero_si128(), fraction);
      const __m128i weightsLow = _mm_unpacklo_epi16(negated, fraction);
      const __m128i weightsHigh = _mm_unpackhi_epi16(negated, fraction);
      first = _mm_add_epi32(_mm_srai_epi32(_mm_slli_epi32(pairLow, 16), 16),
                            _mm_srai_epi32(_mm_madd_epi16(pairLow, weightsLow), 9));
      second = _mm_add_epi32(_mm_srai_epi32(_mm_slli_epi32(pairHigh, 16), 16),
                             _mm_srai_epi32(_mm_madd_epi16(pairHigh, weightsHigh), 9));
    } else {
      // Byte pairs: (b - a) x fraction widened from 16-bit lanes.
      std::uint16_t pairs[8];
      for (int k = 0; k < 8; ++k) std::memcpy(&pairs[k], dram + ((address + k * velocity) >> 9), sizeof pairs[k]);
      const __m128i pair = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pairs));
      const __m128i a256 = _mm_slli_epi16(pair, 8);
      const __m128i difference = _mm_sub_epi16(_mm_srai_epi16(pair, 8), _mm_srai_epi16(a256, 8));
      const __m128i productLow = _mm_mullo_epi16(difference, fraction);
      const __m128i productHigh = _mm_mulhi_epi16(difference, fraction);
      first = _mm_add_epi32(_mm_srai_epi32(_mm_unpacklo_epi16(a256, a256), 16),
                            _mm_srai_epi32(_mm_unpacklo_epi16(productLow, productHigh), 1));
      second = _mm_add_epi32(_mm_srai_epi32(_mm_unpackhi_epi16(a256, a256), 16),
                             _mm_srai_epi32(_mm_unpackhi_epi16(productLow, productHigh), 1));
    }
    address += 8 * velocity;
    add(run.left + i, share(first, leftHigh, leftLow));
    add(run.left + i + 4, share(second, leftHigh, leftLow));
    add(run.right + i, share(first, rightHigh, rightLow));
    add(run.right + i + 4, share(second, rightHigh, rightLow));
  }
  return i;
}
#endif

}  // namespace

template <bool kSixteen>
std::size_t MixVectorSse2(const Run& run) {
#if defined(__SSE2__)
  return Sse2Kernel<kSixteen>(run);
#else
  (void)run;
  return 0;
#endif
}

template std::size_t MixVectorSse2<false>(const Run&);
template std::size_t MixVectorSse2<true>(const Run&);

}  // namespace machine::gf1_mix
