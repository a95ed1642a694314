#include "host/heard_clock.h"

#include <algorithm>
#include <cmath>

namespace host {

double HeardFrame(const DeviceTake& take, double wallSeconds, unsigned rateHz, std::uint32_t driverQueuedFrames) {
  const double played = std::clamp((wallSeconds - take.wallSeconds) * rateHz, 0.0, static_cast<double>(take.frames));
  return static_cast<double>(take.firstFrame) + played - driverQueuedFrames;
}

void HeardClock::Written(double frameEnd, machine::Nanoseconds virtualEnd) {
  // A block that adds no frames (a resampler still filling) moves nothing.
  if (!marks_.empty() && frameEnd <= marks_.back().frame) return;
  marks_.push_back({frameEnd, virtualEnd});
  if (marks_.size() > kRememberedBlocks) marks_.pop_front();
}

std::optional<machine::Nanoseconds> HeardClock::VirtualTimeOf(double frame) const {
  if (marks_.empty()) return std::nullopt;
  const double nsPerFrame = 1e9 / rateHz_;
  const auto after =
      std::lower_bound(marks_.begin(), marks_.end(), frame, [](const Mark& m, double f) { return m.frame < f; });
  if (after == marks_.end()) return marks_.back().time;  // nothing later was written yet
  if (after == marks_.begin()) {
    return after->time - static_cast<machine::Nanoseconds>(std::llround((after->frame - frame) * nsPerFrame));
  }
  const Mark& a = *(after - 1);
  const Mark& b = *after;
  const double part = (frame - a.frame) / (b.frame - a.frame);
  return a.time + static_cast<machine::Nanoseconds>(std::llround(part * static_cast<double>(b.time - a.time)));
}

std::optional<machine::Nanoseconds> HeardClock::HeardAt(const DeviceTake& take, double wallSeconds) const {
  return VirtualTimeOf(HeardFrame(take, wallSeconds, rateHz_, driverQueuedFrames_));
}

}  // namespace host
