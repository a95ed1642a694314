// Which of the machine's frames the display shows, and when. The machine makes a frame at
// every VGA refresh (70.086 a second) while the display refreshes at its own rate; the frames
// wait in a short queue, stamped with their virtual times, and at each display refresh the one
// shown is the one whose time matches the sound heard as that refresh reaches the screen. So
// the picture keeps with the sound however far ahead of the ear the machine runs. Nothing here
// knows the window library: a host calls it with its own clock readings.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

#include "machine/types.h"
#include "machine/vga.h"

namespace host {

// Displays at least this fast show every frame; slower ones leave some out.
constexpr double kShowEveryFrameHz = 70.0;
// Frames this far behind the sound (after a stall) are skipped at once.
constexpr std::size_t kResyncFrames = 4;

// The queued frame to present at a refresh, or nullopt to leave the screen as it is (no
// frame is due yet). `queued` holds the virtual times of the frames not yet shown, oldest
// first; `heard` is the virtual time of the sound heard when the refresh reaches the screen;
// `refreshes` is how many refreshes have passed since the last one presented (more than one
// after a present that came late).
//
// The frame due is the newest within half a VGA frame of `heard` (on a display slower than
// kShowEveryFrameHz, the next one when it is less than a frame ahead). Over one refresh, a display
// slower than kShowEveryFrameHz may leave out as many frames as its rate makes necessary (one
// at 60 Hz, so the frames left out are spread evenly and never two in a row); one behind the
// sound by more catches up at that pace over the next refreshes. A faster display shows every
// frame, leaving one out only when it has fallen two frames behind (a display at just under
// the VGA's rate). Beyond kResyncFrames behind, the frame due is shown at once.
std::optional<std::size_t> ChooseFrame(std::span<const machine::Nanoseconds> queued, machine::Nanoseconds heard,
                                       double refreshHz, unsigned refreshes = 1);

// When the display's next refresh comes, in wall-clock seconds. Where presents wait for the
// display (vsync), one that took a while returned at a refresh, which sets the grid; otherwise
// (and where nothing waits for the display, as with a software renderer) a present reaches the
// screen at the refresh it was issued for, on the grid of the display's rate.
class RefreshClock {
 public:
  // How far before a refresh its present is issued: a present then waits only briefly.
  static constexpr double kLeadFraction = 0.25;
  // A present that took longer than this waited for the display.
  static constexpr double kWaitedSeconds = 0.0015;

  RefreshClock(double refreshHz, bool presentsWait) : period_(1.0 / refreshHz), presentsWait_(presentsWait) {}
  double Period() const { return period_; }
  bool PresentsWait() const { return presentsWait_; }

  // The refresh that a present issued at `now` stands for: the one after the last presented,
  // or when that has passed (a late present), the next to come where presents wait for the
  // display, the one just passed where they do not.
  double Upcoming(double now) const;
  // How long from `now` until the present for the upcoming refresh is due (0 or less: now).
  double SecondsUntilDue(double now) const;
  // Refreshes from the last one presented (or skipped) to `upcoming`: 1 unless a present
  // came late.
  unsigned RefreshesBefore(double upcoming) const;
  // The present for `upcoming` was issued at `calledAt` and returned at `returnedAt`.
  void Presented(double upcoming, double calledAt, double returnedAt);
  // Nothing was presented for `upcoming`: the screen kept its frame through that refresh.
  void Skipped(double upcoming);

 private:
  double period_;
  bool presentsWait_;
  bool known_ = false;
  double lastRefresh_ = 0;
};

// Machine frames waiting to be shown, in host colours, with their numbers and virtual times.
class FrameQueue {
 public:
  // Enough for the longest sound queue; a backlog past it loses its oldest frames.
  static constexpr std::size_t kCapacity = 32;

  struct Frame {
    std::uint64_t number = 0;
    machine::Nanoseconds time = 0;
    std::vector<std::uint32_t> argb;  // 320 x 200, 0xAARRGGBB
  };

  void Push(const machine::VgaFrame& frame);
  bool Empty() const { return frames_.empty(); }
  std::size_t Size() const { return frames_.size(); }
  // The waiting frames' virtual times, oldest first.
  std::span<const machine::Nanoseconds> Times() const { return times_; }
  // Takes frame `index` out to be shown; the older ones are left out. The frame stays valid
  // until the next Take.
  const Frame& Take(std::size_t index);

 private:
  void Recycle(Frame&& frame);

  std::deque<Frame> frames_;
  std::vector<machine::Nanoseconds> times_;
  std::vector<std::vector<std::uint32_t>> spare_;
  Frame shown_;
};

}  // namespace host
