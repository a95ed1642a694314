// The single-producer single-consumer ring of stereo frames between machine and device.
#include "host/audio_ring.h"

#include <algorithm>

namespace host {

AudioRing::AudioRing(std::size_t capacityFrames) : capacity_(capacityFrames), buffer_(2 * capacityFrames, 0.0f) {}

std::size_t AudioRing::QueuedFrames() const {
  return static_cast<std::size_t>(written_.load(std::memory_order_acquire) - played_.load(std::memory_order_acquire));
}

std::size_t AudioRing::Push(const float* interleaved, std::size_t frames) {
  const std::uint64_t w = written_.load(std::memory_order_relaxed);
  const std::size_t room = capacity_ - static_cast<std::size_t>(w - played_.load(std::memory_order_acquire));
  const std::size_t n = std::min(frames, room);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t slot = static_cast<std::size_t>((w + i) % capacity_);
    buffer_[2 * slot] = interleaved[2 * i];
    buffer_[2 * slot + 1] = interleaved[2 * i + 1];
  }
  written_.store(w + n, std::memory_order_release);
  return n;
}

std::size_t AudioRing::Pull(float* interleaved, std::size_t frames) {
  const std::uint64_t p = played_.load(std::memory_order_relaxed);
  const std::size_t queued = static_cast<std::size_t>(written_.load(std::memory_order_acquire) - p);
  const std::size_t n = std::min(frames, queued);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t slot = static_cast<std::size_t>((p + i) % capacity_);
    interleaved[2 * i] = buffer_[2 * slot];
    interleaved[2 * i + 1] = buffer_[2 * slot + 1];
  }
  std::fill(interleaved + 2 * n, interleaved + 2 * frames, 0.0f);
  // Silence before the first sound arrives is the start, not an underrun.
  if (n < frames && p + n > 0 && !ended_.load(std::memory_order_acquire))
    underruns_.fetch_add(1, std::memory_order_relaxed);
  played_.store(p + n, std::memory_order_release);
  return n;
}

}  // namespace host
