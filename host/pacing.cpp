// Pacing by the wall clock.
#include "host/pacing.h"

#include <thread>

namespace host {

void WallClockPacing::HoldUntil(machine::Nanoseconds virtualNow) {
  const machine::Nanoseconds lead = Lead(virtualNow);
  if (lead > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(lead));
}

machine::Nanoseconds WallClockPacing::Lead(machine::Nanoseconds virtualNow) {
  const Clock::time_point now = Clock::now();
  if (!started_) {
    started_ = true;
    wallStart_ = now;
    virtualStart_ = virtualNow;
    return 0;
  }
  const Clock::time_point due = wallStart_ + std::chrono::nanoseconds(virtualNow - virtualStart_);
  if (due > now) return std::chrono::duration_cast<std::chrono::nanoseconds>(due - now).count();
  if (now - due > std::chrono::nanoseconds(kMaxLag)) {
    wallStart_ = now;
    virtualStart_ = virtualNow;
    ++resyncs_;
  }
  return 0;
}

}  // namespace host
