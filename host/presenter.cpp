#include "host/presenter.h"

#include <algorithm>

namespace host {

Presenter::Presenter(Window& window, const Pacing& reference)
    : window_(window),
      reference_(reference),
      refreshHz_(window.RefreshHz()),
      refresh_(refreshHz_, window.PresentsWaitForRefresh()) {}

void Presenter::OnFrame(const machine::VgaFrame& frame) {
  const std::lock_guard<std::mutex> lock(queueMutex_);
  queue_.Push(frame);
}

void Presenter::PresentIfDue() {
  const double now = WallSeconds();
  if (refresh_.SecondsUntilDue(now) > 0) return;
  const double upcoming = refresh_.Upcoming(now);
  // A late present where nothing waits for the display is on the screen at once.
  const double shownAt = refresh_.PresentsWait() ? upcoming : std::max(upcoming, now);
  const std::optional<machine::Nanoseconds> heard = reference_.VirtualAt(shownAt);
  std::unique_lock<std::mutex> lock(queueMutex_);
  const std::optional<std::size_t> index =
      heard ? ChooseFrame(queue_.Times(), *heard, refreshHz_, refresh_.RefreshesBefore(upcoming)) : std::nullopt;
  if (!index) {
    lock.unlock();
    // Nothing new is due at this refresh: the screen keeps its frame (drawn again if exposed).
    window_.RedrawIfNeeded();
    refresh_.Skipped(upcoming);
    return;
  }
  // The frame taken stays as it is until the next Take, which only this thread makes.
  const FrameQueue::Frame& frame = queue_.Take(*index);
  lock.unlock();
  double calledAt = 0;
  double returnedAt = 0;
  window_.Present(frame.argb, &calledAt, &returnedAt);
  refresh_.Presented(upcoming, calledAt, returnedAt);
  ++framesPresented_;
  if (presented_) presented_(frame.number, returnedAt, reference_.VirtualAt(returnedAt));
}

}  // namespace host
