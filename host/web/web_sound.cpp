// The machine's sound to the page's audio worklet, in batches through the output stage.
#include "host/web/web_sound.h"

#include <algorithm>

#include "host/web/page.h"

namespace host::web {

namespace {
// About 12 ms at 44,100 Hz: few enough messages to the worklet, small against its queue.
constexpr std::size_t kBatchFrames = 512;
}  // namespace

WebSoundSink::WebSoundSink(const SoundOptions& options, bool toPage, double keepSeconds)
    : conversion_(options.LinearGain()), lowpass_(options.lowpass), toPage_(toPage), keepSamples_(0) {
  // The kept samples are counted at the show's 44,100 Hz; a card at another rate keeps the
  // same number of samples.
  if (keepSeconds > 0) keepSamples_ = 2 * static_cast<std::size_t>(keepSeconds * 44'100.0 + 0.5);
  kept_.reserve(keepSamples_);
}

void WebSoundSink::WriteFrames(const std::int32_t* interleaved, std::size_t frames, unsigned rateHz,
                               machine::Nanoseconds endTime) {
  if (rateHz != rateHz_) {
    Flush();
    rateHz_ = rateHz;
    filter_ = lowpass_ ? std::make_unique<OnePoleLowpass>(SoundOptions::kLowpassHz, rateHz) : nullptr;
    heard_.emplace(rateHz);
  }
  lastEnd_ = endTime;
  const std::size_t samples = 2 * frames;
  const std::size_t first = batch_.size();
  batch_.resize(first + samples);
  float* out = batch_.data() + first;
  const std::size_t keep = std::min(samples, keepSamples_ - kept_.size());
  const std::size_t kept = kept_.size();
  kept_.resize(kept + keep);
  if (!filter_) {
    conversion_.Convert(interleaved, samples, out);
    conversion_.Convert(interleaved, keep, kept_.data() + kept);
  } else {
    filtered_.resize(samples);
    for (std::size_t i = 0; i < samples; ++i) filtered_[i] = static_cast<float>(interleaved[i]) / 32768.0f;
    filter_->Process(filtered_.data(), frames);
    conversion_.Convert(filtered_.data(), samples, out);
    conversion_.Convert(filtered_.data(), keep, kept_.data() + kept);
  }
  if (!toPage_) {
    batch_.clear();
  } else if (batch_.size() >= 2 * kBatchFrames) {
    Flush();
  }
}

void WebSoundSink::Flush() {
  if (!toPage_ || batch_.empty()) {
    batch_.clear();
    return;
  }
  WriteSound(batch_.data(), batch_.size() / 2);
  written_ += batch_.size() / 2;
  heard_->Written(static_cast<double>(written_), lastEnd_);
  batch_.clear();
}

double WebSoundSink::Queued() const {
  return static_cast<double>(batch_.size() / 2) + (toPage_ ? QueuedSoundFrames() : 0.0);
}

std::optional<machine::Nanoseconds> WebSoundSink::Heard() const {
  if (!toPage_ || !heard_) return std::nullopt;
  return heard_->VirtualTimeOf(HeardSoundFrame());
}

}  // namespace host::web
