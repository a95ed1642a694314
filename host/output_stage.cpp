// The output-stage low-pass and the final conversion to 16-bit samples.
#include "host/output_stage.h"

#include <algorithm>
#include <cmath>
#include <numbers>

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

std::int16_t ToPcm16(float sample) {
  // rint rounds as nearbyint does (to nearest, ties to even, in the default mode) without
  // saving and restoring the floating-point environment on every sample.
  const float scaled = std::rint(sample * 32768.0f);
  return static_cast<std::int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
}

}  // namespace host
