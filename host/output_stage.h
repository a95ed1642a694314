// The last steps of the host's sound that need no resampler: the optional output-stage
// low-pass and the final conversion to 16 bits. Every host's sound ends here, so a page and a
// file made from the same card frames hold the same samples.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

// The first-order low-pass y += a (x - y) with a = 1 - exp(-2 pi fc / fs), per channel.
class OnePoleLowpass {
 public:
  OnePoleLowpass(double cutoffHz, double sampleHz);
  void Process(float* interleaved, std::size_t frames);

 private:
  float a_;
  float left_ = 0.0f;
  float right_ = 0.0f;
};

// Float to 16-bit with rounding and clipping: the final conversion.
std::int16_t ToPcm16(float sample);

}  // namespace host
