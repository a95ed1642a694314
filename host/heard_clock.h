// What is heard now, in the machine's virtual time, from what the sound device reports. The
// producer notes where each block it queued ends (in the device's frames, counted from the
// start of the stream) and the virtual time its last frame was made at; the device notes
// each block it takes from the queue and when. A block plays from the moment it is taken at
// the device's rate, after whatever the driver itself still holds, so the frame heard at any
// wall-clock second follows, and from it the virtual time. Nothing here knows the sound
// library: a host feeds it from its own device.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

#include "machine/types.h"

namespace host {

// One block the device took from the queue.
struct DeviceTake {
  std::uint64_t firstFrame = 0;  // the stream's index of the block's first frame
  std::uint32_t frames = 0;      // frames taken (a short queue's silence after them is not counted)
  double wallSeconds = 0;        // when it was taken
};

// The stream's frame (fractional) heard at `wallSeconds` after the device took `take`:
// the block plays out at `rateHz` from when it was taken, `driverQueuedFrames` behind
// (frames the driver still held from before). It stops at the block's end, so a device
// that is late does not seem to play what it has not taken.
double HeardFrame(const DeviceTake& take, double wallSeconds, unsigned rateHz, std::uint32_t driverQueuedFrames);

class HeardClock {
 public:
  // How many written blocks are remembered: at one block every few milliseconds, seconds of
  // sound, far more than is ever queued.
  static constexpr std::size_t kRememberedBlocks = 2048;

  explicit HeardClock(unsigned rateHz, std::uint32_t driverQueuedFrames = 0)
      : rateHz_(rateHz), driverQueuedFrames_(driverQueuedFrames) {}

  // The producer queued frames up to `frameEnd`; the last was made at `virtualEnd`.
  void Written(double frameEnd, machine::Nanoseconds virtualEnd);
  // The virtual time of the stream's frame `frame`: interpolated between the written ends,
  // extended at the device's rate before the first; nullopt before anything was written.
  std::optional<machine::Nanoseconds> VirtualTimeOf(double frame) const;
  // The virtual time of the sound heard at `wallSeconds`, after the device's last take.
  std::optional<machine::Nanoseconds> HeardAt(const DeviceTake& take, double wallSeconds) const;

  unsigned RateHz() const { return rateHz_; }

 private:
  struct Mark {
    double frame;
    machine::Nanoseconds time;
  };
  unsigned rateHz_;
  std::uint32_t driverQueuedFrames_;
  std::deque<Mark> marks_;
};

}  // namespace host
