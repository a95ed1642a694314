// The queue between the machine (the producer, on the main thread) and the audio device's
// callback (the consumer, on SDL's thread): a single-producer single-consumer ring of stereo
// float frames. A pull that finds too little plays silence for the rest and counts one
// underrun, once playback has started.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace host {

class AudioRing {
 public:
  explicit AudioRing(std::size_t capacityFrames);

  // Producer: appends up to `frames`; returns how many fit.
  std::size_t Push(const float* interleaved, std::size_t frames);
  // Consumer: fills `frames` frames, silence past what is queued; returns how many were sound.
  std::size_t Pull(float* interleaved, std::size_t frames);

  // The producer has sent its last frames: running dry from now on is the end, not an underrun.
  void EndOfStream() { ended_.store(true, std::memory_order_release); }

  std::size_t QueuedFrames() const;
  std::size_t CapacityFrames() const { return capacity_; }
  std::uint64_t Underruns() const { return underruns_.load(std::memory_order_relaxed); }
  // Frames the consumer has taken (silence excluded): the audio clock.
  std::uint64_t FramesPlayed() const { return played_.load(std::memory_order_acquire); }

 private:
  std::size_t capacity_;
  std::vector<float> buffer_;
  std::atomic<std::uint64_t> written_{0};
  std::atomic<std::uint64_t> played_{0};
  std::atomic<std::uint64_t> underruns_{0};
  std::atomic<bool> ended_{false};
};

}  // namespace host
