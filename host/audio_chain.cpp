// The sound chain between the card and an output: low-pass, resampler, final conversion.
#include "host/audio_chain.h"

namespace host {

AudioChain::AudioChain(unsigned outputHz, const SoundOptions& options, Resampler::Quality quality)
    : outputHz_(outputHz), options_(options), quality_(quality), conversion_(options.LinearGain()) {}

void AudioChain::Process(const std::int32_t* wide, std::size_t frames, unsigned inputHz,
                         std::vector<std::int16_t>& out) {
  ProcessInto(wide, frames, inputHz, out);
}

void AudioChain::Process(const std::int32_t* wide, std::size_t frames, unsigned inputHz, std::vector<float>& out) {
  ProcessInto(wide, frames, inputHz, out);
}

void AudioChain::Drain(std::vector<std::int16_t>& out) { DrainInto(out); }

void AudioChain::Drain(std::vector<float>& out) { DrainInto(out); }

template <typename Sample>
void AudioChain::ProcessInto(const std::int32_t* wide, std::size_t frames, unsigned inputHz, std::vector<Sample>& out) {
  if (inputHz != inputHz_ || !resampler_) {
    DrainInto(out);
    inputHz_ = inputHz;
    resampler_ = std::make_unique<Resampler>(inputHz, outputHz_, quality_);
    if (options_.lowpass) lowpass_ = std::make_unique<OnePoleLowpass>(SoundOptions::kLowpassHz, inputHz);
  }
  const std::size_t samples = 2 * frames;
  if (resampler_->PassesThrough() && !lowpass_) {
    const std::size_t from = out.size();
    out.resize(from + samples);
    conversion_.Convert(wide, samples, out.data() + from);
    return;
  }
  // The sum as float at full scale 1.0: exact, since a sum of 32 voices needs 21 bits.
  scratch_.resize(samples);
  for (std::size_t i = 0; i < samples; ++i) scratch_[i] = static_cast<float>(wide[i]) * (1.0f / 32768.0f);
  if (lowpass_) lowpass_->Process(scratch_.data(), frames);
  resampled_.clear();
  resampler_->Process(scratch_.data(), frames, resampled_);
  ConvertResampled(out);
}

template <typename Sample>
void AudioChain::DrainInto(std::vector<Sample>& out) {
  if (!resampler_) return;
  resampled_.clear();
  resampler_->Drain(resampled_);
  ConvertResampled(out);
  resampler_.reset();  // a drained filter takes no more input; the next block starts afresh
}

template <typename Sample>
void AudioChain::ConvertResampled(std::vector<Sample>& out) {
  const std::size_t from = out.size();
  out.resize(from + resampled_.size());
  conversion_.Convert(resampled_.data(), resampled_.size(), out.data() + from);
}

}  // namespace host
