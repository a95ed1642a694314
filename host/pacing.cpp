#include "host/pacing.h"

#include <thread>

namespace host {

void WallClockPacing::HoldUntil(machine::Nanoseconds virtualNow) {
  const Clock::time_point now = Clock::now();
  if (!started_) {
    started_ = true;
    wallStart_ = now;
    virtualStart_ = virtualNow;
    return;
  }
  const Clock::time_point due = wallStart_ + std::chrono::nanoseconds(virtualNow - virtualStart_);
  if (due > now) {
    std::this_thread::sleep_until(due);
  } else if (now - due > std::chrono::nanoseconds(kMaxLag)) {
    wallStart_ = now;
    virtualStart_ = virtualNow;
    ++resyncs_;
  }
}

}  // namespace host
