// From the card's frames to an output's: the card's wide sum at its own rate, through the
// optional output-stage low-pass, resampled to the output rate, then the final conversion
// (the gain and the one clip) to 16-bit or float frames. Where the rates are equal and no
// filter runs, the sum goes straight to the final conversion.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "host/output_stage.h"
#include "host/resampler.h"
#include "host/sound_options.h"

namespace host {

class AudioChain {
 public:
  AudioChain(unsigned outputHz, const SoundOptions& options, Resampler::Quality quality);

  unsigned OutputRate() const { return outputHz_; }
  // Appends the converted frames (interleaved; float at full scale 1.0) to `out`. The input
  // rate may change between calls (the card's voice count); the filter state of the old
  // rate is drained first, so no sound is lost.
  void Process(const std::int32_t* wide, std::size_t frames, unsigned inputHz, std::vector<std::int16_t>& out);
  void Process(const std::int32_t* wide, std::size_t frames, unsigned inputHz, std::vector<float>& out);
  // End of the stream: whatever the resampler still holds.
  void Drain(std::vector<std::int16_t>& out);
  void Drain(std::vector<float>& out);

 private:
  template <typename Sample>
  void ProcessInto(const std::int32_t* wide, std::size_t frames, unsigned inputHz, std::vector<Sample>& out);
  template <typename Sample>
  void DrainInto(std::vector<Sample>& out);
  // What the resampler made (resampled_), converted onto the end of `out`.
  template <typename Sample>
  void ConvertResampled(std::vector<Sample>& out);

  unsigned outputHz_;
  SoundOptions options_;
  Resampler::Quality quality_;
  OutputConversion conversion_;
  unsigned inputHz_ = 0;
  std::unique_ptr<Resampler> resampler_;
  std::unique_ptr<OnePoleLowpass> lowpass_;
  std::vector<float> scratch_;    // the sum as float, full scale 1.0
  std::vector<float> resampled_;  // what the resampler made of it
};

}  // namespace host
