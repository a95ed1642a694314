// Real-time pacing: the main flow is held back until the host's reference clock has reached
// the machine's virtual time. The wall clock is one reference; the audio device's played
// samples are another, which takes over when sound plays.
#pragma once

#include <chrono>

#include "machine/types.h"

namespace host {

class Pacing {
 public:
  virtual ~Pacing() = default;
  // Blocks until the reference has reached `virtualNow` (measured from the first call).
  virtual void HoldUntil(machine::Nanoseconds virtualNow) = 0;
};

class WallClockPacing : public Pacing {
 public:
  // A machine that falls further behind than this (a slow host, a stalled window) does not
  // race to catch up: the reference moves on instead.
  static constexpr machine::Nanoseconds kMaxLag = 250 * machine::kMillisecond;

  void HoldUntil(machine::Nanoseconds virtualNow) override;
  // How far the machine at `virtualNow` is ahead of the reference (0 when it is not): what
  // HoldUntil waits, for a host that waits by other means.
  machine::Nanoseconds Lead(machine::Nanoseconds virtualNow);
  // How often the reference was moved because the machine lagged.
  unsigned Resyncs() const { return resyncs_; }

 private:
  using Clock = std::chrono::steady_clock;
  bool started_ = false;
  Clock::time_point wallStart_{};
  machine::Nanoseconds virtualStart_ = 0;
  unsigned resyncs_ = 0;
};

}  // namespace host
