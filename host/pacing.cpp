// Pacing by the wall clock.
#include "host/pacing.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace host {

namespace {
// The longest single sleep: the reference is looked at again at least this often.
constexpr double kLongestWaitSeconds = 0.005;
}  // namespace

double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void Pacing::HoldUntil(machine::Nanoseconds virtualNow) {
  for (double ahead = SecondsAhead(virtualNow); ahead > 0; ahead = SecondsAhead(virtualNow)) {
    std::this_thread::sleep_for(std::chrono::duration<double>(std::min(ahead, kLongestWaitSeconds)));
  }
}

double WallClockPacing::SecondsAhead(machine::Nanoseconds virtualNow) {
  const double now = WallSeconds();
  const std::lock_guard<std::mutex> lock(mutex_);
  if (!started_) {
    started_ = true;
    wallStart_ = now;
    virtualStart_ = virtualNow;
    return 0;
  }
  const double due = wallStart_ + static_cast<double>(virtualNow - virtualStart_) / machine::kSecond;
  if (now - due > static_cast<double>(kMaxLag) / machine::kSecond) {
    wallStart_ = now;
    virtualStart_ = virtualNow;
    ++resyncs_;
    return 0;
  }
  return due - now;
}

machine::Nanoseconds WallClockPacing::Lead(machine::Nanoseconds virtualNow) {
  const double ahead = SecondsAhead(virtualNow);
  return ahead > 0 ? static_cast<machine::Nanoseconds>(std::llround(ahead * 1e9)) : 0;
}

unsigned WallClockPacing::Resyncs() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return resyncs_;
}

std::optional<machine::Nanoseconds> WallClockPacing::VirtualAt(double wallSeconds) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (!started_) return std::nullopt;
  return virtualStart_ + static_cast<machine::Nanoseconds>(std::llround((wallSeconds - wallStart_) * 1e9));
}

}  // namespace host
