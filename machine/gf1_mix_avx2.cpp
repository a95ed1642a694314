// The GF1's AVX2 mixing kernels, compiled for AVX2 function by function and run only where
// the processor has it. Instead of loading each frame's pair of neighbours on its own, they
// load the stretch of card memory a group of frames reads and pick the pairs out of it with
// shuffles: 8-bit runs sixteen frames at a time (two 16-byte windows), 16-bit runs eight
// (one 32-byte window). A group's frames lie within a window while the voice steps at most
// two samples a frame (velocity 1024), which is nearly every note a module plays.
#include "machine/gf1_mix.h"

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define ZORBELINE_GF1_AVX2 1
#include <immintrin.h>
#endif

namespace machine::gf1_mix {

#if defined(ZORBELINE_GF1_AVX2)

namespace {

constexpr std::int64_t kWindowVelocity = 1024;

__attribute__((target("avx2"))) inline __m256i Share8(__m256i sample, __m256i high, __m256i low) {
  // The sample fits 16 bits, so each 32-bit lane's multiply-add is sample x gain half.
  const __m256i lowPart = _mm256_srai_epi32(_mm256_madd_epi16(sample, low), kSplitShift);
  return _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(sample, high), lowPart), kSplitShift);
}

__attribute__((target("avx2"))) inline void Add8(std::int32_t* to, __m256i value) {
  auto* p = reinterpret_cast<__m256i*>(to);
  _mm256_storeu_si256(p, _mm256_add_epi32(_mm256_loadu_si256(p), value));
}

// 8-bit: two groups of eight frames, each with the 16 bytes from its lowest address. In
// 16-bit lanes a frame's distance from that address (f + k x speed, k counted from the low
// end) gives its byte offset in the window (>> 9) and its fraction (& 511); the offsets stay
// below 15 at velocity 1024, so the pair (offset, offset + 1) is always inside.
__attribute__((target("avx2"))) std::size_t EightBitKernel(const Run& run) {
  const std::int64_t velocity = run.velocity;
  const std::int64_t speed = velocity < 0 ? -velocity : velocity;
  if (speed > kWindowVelocity) return 0;
  const __m256i leftHigh = _mm256_set1_epi32(run.leftGain.high);
  const __m256i leftLow = _mm256_set1_epi32(run.leftGain.low);
  const __m256i rightHigh = _mm256_set1_epi32(run.rightGain.high);
  const __m256i rightLow = _mm256_set1_epi32(run.rightGain.low);
  const auto s = static_cast<short>(speed);
  const __m256i distance = velocity > 0 ? _mm256_setr_epi16(0, s, 2 * s, 3 * s, 4 * s, 5 * s, 6 * s, 7 * s, 0, s, 2 * s,
                                                            3 * s, 4 * s, 5 * s, 6 * s, 7 * s)
                                        : _mm256_setr_epi16(7 * s, 6 * s, 5 * s, 4 * s, 3 * s, 2 * s, s, 0, 7 * s,
                                                            6 * s, 5 * s, 4 * s, 3 * s, 2 * s, s, 0);
  const std::int64_t lowest = velocity > 0 ? 0 : 7 * velocity;  // from a group's first frame
  const __m256i fractionMask = _mm256_set1_epi16(511);
  const __m256i nextByte = _mm256_set1_epi16(256);
  std::int64_t address = run.address;
  std::size_t i = 0;
  for (; i + 16 <= run.frames; i += 16) {
    const std::int64_t low0 = address + lowest;
    const std::int64_t low1 = low0 + 8 * velocity;
    address += 16 * velocity;
    const __m128i window0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(run.dram + (low0 >> 9)));
    const __m128i window1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(run.dram + (low1 >> 9)));
    const __m256i window = _mm256_inserti128_si256(_mm256_castsi128_si256(window0), window1, 1);
    const __m256i start =
        _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_set1_epi16(static_cast<short>(low0 & 511))),
                                _mm_set1_epi16(static_cast<short>(low1 & 511)), 1);
    const __m256i position = _mm256_add_epi16(start, distance);
    const __m256i offset = _mm256_srli_epi16(position, 9);
    const __m256i fraction = _mm256_and_si256(position, fractionMask);
    const __m256i pick = _mm256_add_epi16(_mm256_add_epi16(_mm256_slli_epi16(offset, 8), offset), nextByte);
    const __m256i pair = _mm256_shuffle_epi8(window, pick);  // b << 8 | a in each lane
    // As the SSE2 kernel: a x 256 + (((b - a) x fraction) >> 1), widened from 16-bit lanes.
    const __m256i a256 = _mm256_slli_epi16(pair, 8);
    const __m256i difference = _mm256_sub_epi16(_mm256_srai_epi16(pair, 8), _mm256_srai_epi16(a256, 8));
    const __m256i productLow = _mm256_mullo_epi16(difference, fraction);
    const __m256i productHigh = _mm256_mulhi_epi16(difference, fraction);
    // Unpacking works within each 128-bit half: frames 0-3 with 8-11, then 4-7 with 12-15.
    const __m256i first = _mm256_add_epi32(_mm256_srai_epi32(_mm256_unpacklo_epi16(a256, a256), 16),
                                           _mm256_srai_epi32(_mm256_unpacklo_epi16(productLow, productHigh), 1));
    const __m256i second = _mm256_add_epi32(_mm256_srai_epi32(_mm256_unpackhi_epi16(a256, a256), 16),
                                            _mm256_srai_epi32(_mm256_unpackhi_epi16(productLow, productHigh), 1));
    const __m256i frames0 = _mm256_permute2x128_si256(first, second, 0x20);
    const __m256i frames8 = _mm256_permute2x128_si256(first, second, 0x31);
    Add8(run.left + i, Share8(frames0, leftHigh, leftLow));
    Add8(run.left + i + 8, Share8(frames8, leftHigh, leftLow));
    Add8(run.right + i, Share8(frames0, rightHigh, rightLow));
    Add8(run.right + i + 8, Share8(frames8, rightHigh, rightLow));
  }
  return i;
}

// 16-bit: eight frames, the 16 words from their lowest address. A frame's word offset (at
// most 14) picks its pair out of the window's doublewords: the doubleword itself for an even
// offset, the high word of one and the low word of the next for an odd one.
__attribute__((target("avx2"))) std::size_t SixteenBitKernel(const Run& run) {
  const std::int64_t velocity = run.velocity;
  const std::int64_t speed = velocity < 0 ? -velocity : velocity;
  if (speed > kWindowVelocity) return 0;
  const __m256i leftHigh = _mm256_set1_epi32(run.leftGain.high);
  const __m256i leftLow = _mm256_set1_epi32(run.leftGain.low);
  const __m256i rightHigh = _mm256_set1_epi32(run.rightGain.high);
  const __m256i rightLow = _mm256_set1_epi32(run.rightGain.low);
  const auto s = static_cast<int>(speed);
  const __m256i distance = velocity > 0 ? _mm256_setr_epi32(0, s, 2 * s, 3 * s, 4 * s, 5 * s, 6 * s, 7 * s)
                                        : _mm256_setr_epi32(7 * s, 6 * s, 5 * s, 4 * s, 3 * s, 2 * s, s, 0);
  const std::int64_t lowest = velocity > 0 ? 0 : 7 * velocity;
  const __m256i fractionMask = _mm256_set1_epi32(511);
  const __m256i one = _mm256_set1_epi32(1);
  const __m256i thirtyTwo = _mm256_set1_epi32(32);
  const __m256i lowWord = _mm256_set1_epi32(0xFFFF);
  std::int64_t address = run.address;
  std::size_t i = 0;
  for (; i + 8 <= run.frames; i += 8) {
    const std::int64_t low = address + lowest;
    address += 8 * velocity;
    const auto index = static_cast<std::uint32_t>(low >> 9);
    const __m256i window =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(run.dram + SixteenBitByteAddress(index)));
    const __m256i position = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(low & 511)), distance);
    const __m256i offset = _mm256_srli_epi32(position, 9);
    const __m256i fraction = _mm256_and_si256(position, fractionMask);
    const __m256i dword = _mm256_srli_epi32(offset, 1);
    const __m256i shift = _mm256_slli_epi32(_mm256_and_si256(offset, one), 4);
    const __m256i here = _mm256_permutevar8x32_epi32(window, dword);
    const __m256i next = _mm256_permutevar8x32_epi32(window, _mm256_add_epi32(dword, one));
    // A shift by 32 gives 0, so an even offset takes its doubleword alone.
    const __m256i pair =
        _mm256_or_si256(_mm256_srlv_epi32(here, shift), _mm256_sllv_epi32(next, _mm256_sub_epi32(thirtyTwo, shift)));
    // As the SSE2 kernel: (a, b) times (-fraction, fraction) in one multiply-add.
    const __m256i weights = _mm256_or_si256(
        _mm256_slli_epi32(fraction, 16), _mm256_and_si256(_mm256_sub_epi32(_mm256_setzero_si256(), fraction), lowWord));
    const __m256i sample = _mm256_add_epi32(_mm256_srai_epi32(_mm256_slli_epi32(pair, 16), 16),
                                            _mm256_srai_epi32(_mm256_madd_epi16(pair, weights), 9));
    Add8(run.left + i, Share8(sample, leftHigh, leftLow));
    Add8(run.right + i, Share8(sample, rightHigh, rightLow));
  }
  return i;
}

}  // namespace

template <bool kSixteen>
std::size_t MixVectorAvx2(const Run& run) {
  if constexpr (kSixteen) {
    return SixteenBitKernel(run);
  } else {
    return EightBitKernel(run);
  }
}

bool Avx2Available() {
  static const bool available = __builtin_cpu_supports("avx2");
  return available;
}

#else

template <bool kSixteen>
std::size_t MixVectorAvx2(const Run&) {
  return 0;
}

bool Avx2Available() { return false; }

#endif

template std::size_t MixVectorAvx2<false>(const Run&);
template std::size_t MixVectorAvx2<true>(const Run&);

}  // namespace machine::gf1_mix
