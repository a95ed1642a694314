// Real time in the page: the machine is held while it is further ahead of its sound than the
// queue target (the page's audio clock paces it, as the sound device's clock does on the
// desktop), or of the wall clock when the page has no sound. Each wait is one animation
// frame of the browser's, so the picture is drawn there; a machine that never has to wait
// still gives the browser a turn every kLongestTurnMs. With the tab hidden the browser
// stops both the frames and, by the page's doing, the sound: the show pauses rather than
// drifting.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "host/pacing.h"
#include "host/web/web_sound.h"
#include "machine/types.h"

namespace host::web {

class PagePacing {
 public:
  // The sound queued ahead of what is heard at first: a little over four animation frames at
  // 60 Hz, so one late frame of the page's own does not run the worklet dry, and at least
  // kQueueBlocks of the output's blocks. An underrun grows it by half, up to the most. The
  // output starts playing once the first target is queued.
  static constexpr double kFirstQueueFrames = 3072;
  static constexpr double kQueueBlocks = 3;
  static constexpr double kMostQueueFrames = 16'384;
  static constexpr double kLongestTurnMs = 25;

  // With sound, the page's output is open already.
  PagePacing(WebSoundSink& sink, bool withSound);

  // From the machine's pacer. `turn` runs at each of the browser's turns, before it (to
  // draw the picture of the sound heard then).
  void Hold(machine::Nanoseconds virtualNow, const std::function<void()>& turn);
  // A turn for the browser without waiting for a frame, when the machine has had the page
  // for kLongestTurnMs (for runs with no pacing at all).
  void GiveTurn(const std::function<void()>& turn);
  // Lets the queued sound play out (for at most `mostMs`), with a turn at each frame.
  void Drain(double mostMs, const std::function<void()>& turn);

  // The virtual time of what is heard now (with no sound: where the wall clock stands).
  std::optional<machine::Nanoseconds> HeardNow() const;
  std::uint64_t Underruns() const { return underruns_; }

 private:
  void Wait(const std::function<void()>& turn);

  WebSoundSink& sink_;
  bool withSound_;
  WallClockPacing wallClock_;
  double target_ = kFirstQueueFrames;
  std::uint64_t underruns_ = 0;
  double lastTurn_;
};

}  // namespace host::web
