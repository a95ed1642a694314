#include "host/frame_pacing.h"

#include <algorithm>
#include <cmath>

#include "host/frame_colors.h"

namespace host {

namespace {
constexpr double kVgaHz = static_cast<double>(machine::kSecond) / static_cast<double>(machine::Vga::kRefreshPeriod);

// Frames a display at `refreshHz` must leave out over `refreshes` refreshes to keep up: one
// at 60 Hz, two at 30 Hz.
std::size_t FramesLeftOut(double refreshHz, unsigned refreshes) {
  if (refreshHz >= kShowEveryFrameHz && refreshes <= 1) return 0;
  return static_cast<std::size_t>(std::ceil(kVgaHz * refreshes / refreshHz)) - 1;
}
}  // namespace

std::optional<std::size_t> ChooseFrame(std::span<const machine::Nanoseconds> queued, machine::Nanoseconds heard,
                                       double refreshHz, unsigned refreshes) {
  constexpr machine::Nanoseconds kFrame = machine::Vga::kRefreshPeriod;
  const auto firstLater = std::upper_bound(queued.begin(), queued.end(), heard + kFrame / 2);
  if (firstLater == queued.begin()) {
    // A display slower than the VGA has no refresh to spare: it shows the next frame early
    // rather than none.
    const bool slower = refreshHz < kShowEveryFrameHz;
    if (slower && !queued.empty() && queued.front() <= heard + kFrame) return 0;
    return std::nullopt;
  }
  const auto due = static_cast<std::size_t>(firstLater - queued.begin()) - 1;
  if (due > kResyncFrames) return due;
  const std::size_t allowed = FramesLeftOut(refreshHz, refreshes);
  if (allowed == 0) return due >= 2 ? 1 : 0;
  return std::min(due, allowed);
}

double RefreshClock::Upcoming(double now) const {
  if (!known_) return now;
  const double next = lastRefresh_ + period_;
  if (next >= now) return next;
  const double missed = std::floor((now - next) / period_) * period_;
  // Where presents wait for the display, one that comes late goes out at the refresh after
  // now; where nothing waits, a late present is still on the screen at once, so it stands for
  // the refresh that has just passed.
  return presentsWait_ ? next + missed + period_ : next + missed;
}

double RefreshClock::SecondsUntilDue(double now) const {
  if (!known_) return 0;
  return Upcoming(now) - kLeadFraction * period_ - now;
}

unsigned RefreshClock::RefreshesBefore(double upcoming) const {
  if (!known_) return 1;
  return static_cast<unsigned>(std::max(1L, std::lround((upcoming - lastRefresh_) / period_)));
}

void RefreshClock::Presented(double upcoming, double calledAt, double returnedAt) {
  const bool waited = presentsWait_ && returnedAt - calledAt > kWaitedSeconds;
  lastRefresh_ = waited || !known_ ? returnedAt : upcoming;
  known_ = true;
}

void RefreshClock::Skipped(double upcoming) {
  lastRefresh_ = upcoming;
  known_ = true;
}

void FrameQueue::Push(const machine::VgaFrame& frame) {
  if (frames_.size() == kCapacity) {
    Recycle(std::move(frames_.front()));
    frames_.pop_front();
    times_.erase(times_.begin());
  }
  Frame f;
  f.number = frame.number;
  f.time = frame.time;
  if (!spare_.empty()) {
    f.argb = std::move(spare_.back());
    spare_.pop_back();
  }
  f.argb.resize(kFramePixels);
  FrameToArgb(frame, f.argb);
  frames_.push_back(std::move(f));
  times_.push_back(frame.time);
}

const FrameQueue::Frame& FrameQueue::Take(std::size_t index) {
  for (std::size_t i = 0; i < index; ++i) {
    Recycle(std::move(frames_.front()));
    frames_.pop_front();
  }
  Recycle(std::move(shown_));
  shown_ = std::move(frames_.front());
  frames_.pop_front();
  times_.erase(times_.begin(), times_.begin() + static_cast<std::ptrdiff_t>(index) + 1);
  return shown_;
}

void FrameQueue::Recycle(Frame&& frame) {
  if (!frame.argb.empty()) spare_.push_back(std::move(frame.argb));
}

}  // namespace host
