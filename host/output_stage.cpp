// The output stage: the low-pass, and the final conversion, one multiply by the gain (with
// the full-scale change folded in, a power of two, so the product rounds exactly as
// gain-then-scale would), the clip, and for 16 bits the rounding. Where the compiler targets
// SSE2 four samples go at a time, to the same values as the plain loops that finish each
// block.
#include "host/output_stage.h"

#include <cmath>
#include <numbers>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace host {

OnePoleLowpass::OnePoleLowpass(double cutoffHz, double sampleHz)
    : a_(static_cast<float>(1.0 - std::exp(-2.0 * std::numbers::pi * cutoffHz / sampleHz))) {}

void OnePoleLowpass::Process(float* interleaved, std::size_t frames) {
  for (std::size_t i = 0; i < frames; ++i) {
    left_ += a_ * (interleaved[2 * i] - left_);
    right_ += a_ * (interleaved[2 * i + 1] - right_);
    interleaved[2 * i] = left_;
    interleaved[2 * i + 1] = right_;
  }
}

namespace {

constexpr float kPcmFullScale = 32768.0f;
constexpr float kPcmLow = -32768.0f;
constexpr float kPcmHigh = 32767.0f;

// fmin/fmax rather than clamp: a NaN from a meaningless gain becomes a rail, never an
// undefined conversion.
inline std::int16_t ScaledToPcm16(float scaled) {
  return static_cast<std::int16_t>(std::rint(std::fmin(std::fmax(scaled, kPcmLow), kPcmHigh)));
}
inline float ScaledToFloat(float scaled) { return std::fmin(std::fmax(scaled, -1.0f), 1.0f); }

#if defined(__SSE2__)
inline __m128i PackedPcm16(__m128 a, __m128 b, __m128 scale) {
  const __m128 low = _mm_set1_ps(kPcmLow);
  const __m128 high = _mm_set1_ps(kPcmHigh);
  // Rounds to nearest, ties to even, as rint does in the default mode.
  const __m128i x = _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(_mm_mul_ps(a, scale), low), high));
  const __m128i y = _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(_mm_mul_ps(b, scale), low), high));
  return _mm_packs_epi32(x, y);
}
inline __m128 ClippedFloat(__m128 a, __m128 scale) {
  return _mm_min_ps(_mm_max_ps(_mm_mul_ps(a, scale), _mm_set1_ps(-1.0f)), _mm_set1_ps(1.0f));
}
inline __m128 Load(const float* p) { return _mm_loadu_ps(p); }
inline __m128 Load(const std::int32_t* p) {
  return _mm_cvtepi32_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}
#endif

template <typename In>
void ToPcm16(const In* in, std::size_t samples, std::int16_t* out, float scale) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128 s = _mm_set1_ps(scale);
  for (; i + 8 <= samples; i += 8) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), PackedPcm16(Load(in + i), Load(in + i + 4), s));
  }
#endif
  for (; i < samples; ++i) out[i] = ScaledToPcm16(static_cast<float>(in[i]) * scale);
}

template <typename In>
void ToFloat(const In* in, std::size_t samples, float* out, float scale) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128 s = _mm_set1_ps(scale);
  for (; i + 4 <= samples; i += 4) _mm_storeu_ps(out + i, ClippedFloat(Load(in + i), s));
#endif
  for (; i < samples; ++i) out[i] = ScaledToFloat(static_cast<float>(in[i]) * scale);
}

}  // namespace

OutputConversion::OutputConversion(double linearGain) : gain_(static_cast<float>(linearGain)) {}

void OutputConversion::Convert(const std::int32_t* wide, std::size_t samples, std::int16_t* out) const {
  if (gain_ != 1.0f) {
    ToPcm16(wide, samples, out, gain_);
    return;
  }
  // At unity the sum only saturates: the card's own 16-bit values.
  std::size_t i = 0;
#if defined(__SSE2__)
  for (; i + 8 <= samples; i += 8) {
    const auto load = [](const std::int32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(load(wide + i), load(wide + i + 4)));
  }
#endif
  for (; i < samples; ++i) {
    out[i] = static_cast<std::int16_t>(wide[i] < -32768 ? -32768 : wide[i] > 32767 ? 32767 : wide[i]);
  }
}

void OutputConversion::Convert(const float* in, std::size_t samples, std::int16_t* out) const {
  ToPcm16(in, samples, out, gain_ * kPcmFullScale);
}

void OutputConversion::Convert(const std::int32_t* wide, std::size_t samples, float* out) const {
  ToFloat(wide, samples, out, gain_ / kPcmFullScale);
}

void OutputConversion::Convert(const float* in, std::size_t samples, float* out) const {
  ToFloat(in, samples, out, gain_);
}

}  // namespace host
