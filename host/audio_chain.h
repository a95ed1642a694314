// From the card's frames to the host's: 16-bit stereo at the card's rate, through the
// optional output-stage low-pass, resampled to the host rate, scaled by the user gain.
// The result is float; the writer or the device makes the final conversion.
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
  // Appends the processed frames (interleaved float, full scale 1.0) to `out`. The input
  // rate may change between calls (the card's voice count); the filter state of the old
  // rate is drained first, so no sound is lost.
  void Process(const std::int16_t* interleaved, std::size_t frames, unsigned inputHz, std::vector<float>& out);
  // End of the stream: whatever the resampler still holds.
  void Drain(std::vector<float>& out);

 private:
  void Reconfigure(unsigned inputHz, std::vector<float>& out);
  void ApplyGain(std::vector<float>& out, std::size_t from) const;

  unsigned outputHz_;
  SoundOptions options_;
  Resampler::Quality quality_;
  float gain_;
  unsigned inputHz_ = 0;
  std::unique_ptr<Resampler> resampler_;
  std::unique_ptr<OnePoleLowpass> lowpass_;
  std::vector<float> scratch_;
};

}  // namespace host
