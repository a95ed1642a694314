// The last steps of the host's sound that need no resampler: the optional output-stage
// low-pass, and the final conversion, the one place the sound is scaled by the user's gain
// and clipped. The conversion takes the card's wide sum (full scale 32,768) or the float
// frames a resampler made from it (full scale 1.0) and gives the 16-bit or float samples an
// output takes. Every output (the sound device, sound files, the page) goes through it once,
// after any resampling, so a negative gain leaves real headroom, at 0 dB an unclipped mix
// keeps the card's values exactly, and a page and a file made from the same card frames
// hold the same samples.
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

class OutputConversion {
 public:
  explicit OutputConversion(double linearGain = 1.0);

  float Gain() const { return gain_; }

  // 16-bit: x times the gain, rounded to nearest (ties to even), clipped to -32768..32767.
  void Convert(const std::int32_t* wide, std::size_t samples, std::int16_t* out) const;
  void Convert(const float* in, std::size_t samples, std::int16_t* out) const;
  // Float: x times the gain, clipped to -1..1.
  void Convert(const std::int32_t* wide, std::size_t samples, float* out) const;
  void Convert(const float* in, std::size_t samples, float* out) const;

 private:
  float gain_;
};

}  // namespace host
