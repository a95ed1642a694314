// Pacing in the page by its sound queue or the wall clock, one animation frame a wait.
#include "host/web/page_pacing.h"

#include <algorithm>

#include "host/web/page.h"

namespace host::web {

PagePacing::PagePacing(WebSoundSink& sink, bool withSound)
    : sink_(sink), withSound_(withSound), lastTurn_(NowMilliseconds()) {
  if (!withSound_) return;
  target_ = std::max(kFirstQueueFrames, kQueueBlocks * SoundBlockFrames());
  StartSoundAt(target_);
}

void PagePacing::Hold(machine::Nanoseconds virtualNow, const std::function<void()>& turn) {
  if (withSound_) {
    while (sink_.Queued() > target_) {
      // An underrun means the page's turns came further apart than the queue lasts.
      const std::uint64_t underruns = SoundUnderruns();
      if (underruns > underruns_) target_ = std::min(target_ * 1.5, kMostQueueFrames);
      underruns_ = underruns;
      Wait(turn);
    }
  } else {
    while (wallClock_.Lead(virtualNow) > 0) Wait(turn);
  }
  GiveTurn(turn);
}

std::optional<machine::Nanoseconds> PagePacing::HeardNow() const {
  return withSound_ ? sink_.Heard() : wallClock_.VirtualAt(WallSeconds());
}

void PagePacing::GiveTurn(const std::function<void()>& turn) {
  if (NowMilliseconds() - lastTurn_ < kLongestTurnMs) return;
  sink_.Flush();
  if (turn) turn();
  YieldToBrowser();
  lastTurn_ = NowMilliseconds();
}

void PagePacing::Drain(double mostMs, const std::function<void()>& turn) {
  sink_.Flush();
  const double start = NowMilliseconds();
  while (withSound_ && QueuedSoundFrames() > 0 && NowMilliseconds() - start < mostMs) Wait(turn);
}

void PagePacing::Wait(const std::function<void()>& turn) {
  sink_.Flush();
  if (turn) turn();
  WaitForAnimationFrame();
  lastTurn_ = NowMilliseconds();
}

}  // namespace host::web
