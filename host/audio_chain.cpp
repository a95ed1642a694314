// The sound chain from card frames to float host frames: low-pass, resampler and gain.
#include "host/audio_chain.h"

namespace host {

AudioChain::AudioChain(unsigned outputHz, const SoundOptions& options, Resampler::Quality quality)
    : outputHz_(outputHz), options_(options), quality_(quality), gain_(static_cast<float>(options.LinearGain())) {}

void AudioChain::Reconfigure(unsigned inputHz, std::vector<float>& out) {
  Drain(out);
  inputHz_ = inputHz;
  resampler_ = std::make_unique<Resampler>(inputHz, outputHz_, quality_);
  if (options_.lowpass) lowpass_ = std::make_unique<OnePoleLowpass>(SoundOptions::kLowpassHz, inputHz);
}

void AudioChain::Process(const std::int16_t* interleaved, std::size_t frames, unsigned inputHz, std::vector<float>& out) {
  if (inputHz != inputHz_ || !resampler_) Reconfigure(inputHz, out);
  scratch_.resize(2 * frames);
  for (std::size_t i = 0; i < 2 * frames; ++i) scratch_[i] = static_cast<float>(interleaved[i]) / 32768.0f;
  if (lowpass_) lowpass_->Process(scratch_.data(), frames);
  const std::size_t from = out.size();
  resampler_->Process(scratch_.data(), frames, out);
  ApplyGain(out, from);
}

void AudioChain::Drain(std::vector<float>& out) {
  if (!resampler_) return;
  const std::size_t from = out.size();
  resampler_->Drain(out);
  ApplyGain(out, from);
  resampler_.reset();  // a drained filter takes no more input; the next block starts afresh
}

void AudioChain::ApplyGain(std::vector<float>& out, std::size_t from) const {
  if (gain_ == 1.0f) return;
  for (std::size_t i = from; i < out.size(); ++i) out[i] *= gain_;
}

}  // namespace host
