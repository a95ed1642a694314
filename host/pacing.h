// Real-time pacing: the machine's main flow is held back until the host's reference clock has
// reached its virtual time, and the picture follows the same reference. The wall clock is one
// reference; the sound device (what it has played) is the other, which takes over when sound
// plays.
#pragma once

#include <chrono>
#include <mutex>
#include <optional>

#include "machine/types.h"

namespace host {

// Seconds of a steady clock: the wall-clock axis that the host's timings share.
double WallSeconds();

class Pacing {
 public:
  virtual ~Pacing() = default;
  // How long (seconds) the machine, at `virtualNow`, is ahead of the reference: how long it
  // should wait before it runs on (0 or less: not at all).
  virtual double SecondsAhead(machine::Nanoseconds virtualNow) = 0;
  // The virtual time the reference stands at at the wall-clock second `wallSeconds` (of
  // WallSeconds()): for sound, the time of what is heard then. Nullopt before it started.
  virtual std::optional<machine::Nanoseconds> VirtualAt(double wallSeconds) const = 0;
  // Blocks until the reference has reached `virtualNow`.
  void HoldUntil(machine::Nanoseconds virtualNow);
};

// The machine's thread paces itself by it while another may ask VirtualAt.
class WallClockPacing : public Pacing {
 public:
  // A machine that falls further behind than this (a slow host, a stalled window) does not
  // race to catch up: the reference moves on instead.
  static constexpr machine::Nanoseconds kMaxLag = 250 * machine::kMillisecond;

  // The first call starts the reference at `virtualNow`.
  double SecondsAhead(machine::Nanoseconds virtualNow) override;
  std::optional<machine::Nanoseconds> VirtualAt(double wallSeconds) const override;
  // SecondsAhead in nanoseconds, 0 when the machine is not ahead: for a host that waits by
  // other means.
  machine::Nanoseconds Lead(machine::Nanoseconds virtualNow);
  // How often the reference was moved because the machine lagged.
  unsigned Resyncs() const;

 private:
  mutable std::mutex mutex_;
  bool started_ = false;
  double wallStart_ = 0;
  machine::Nanoseconds virtualStart_ = 0;
  unsigned resyncs_ = 0;
};

}  // namespace host
