// Puts the machine's frames in the window at the display's refreshes: each refresh shows the
// waiting frame whose virtual time matches the pacing reference (the sound heard) as that
// refresh reaches the screen, so picture and sound stay together however far ahead of the ear
// the machine runs. Frames may come from the machine's thread while another presents them.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

#include "host/frame_pacing.h"
#include "host/pacing.h"
#include "host/window.h"
#include "machine/vga.h"

namespace host {

class Presenter {
 public:
  // A frame reached the screen: its number, the wall-clock second the present returned
  // (WallSeconds()) and the reference's virtual time then.
  using PresentedHook = std::function<void(std::uint64_t number, double wall, std::optional<machine::Nanoseconds>)>;

  Presenter(Window& window, const Pacing& reference);

  double RefreshHz() const { return refreshHz_; }
  void OnFrame(const machine::VgaFrame& frame);
  // Presents at the upcoming refresh when its time has come (or redraws an exposed window).
  void PresentIfDue();
  // How long until the next present is due.
  double SecondsUntilDue() const { return refresh_.SecondsUntilDue(WallSeconds()); }
  void SetPresentedHook(PresentedHook hook) { presented_ = std::move(hook); }
  std::uint64_t FramesPresented() const { return framesPresented_; }

 private:
  Window& window_;
  const Pacing& reference_;
  double refreshHz_;
  RefreshClock refresh_;
  std::mutex queueMutex_;
  FrameQueue queue_;
  PresentedHook presented_;
  std::uint64_t framesPresented_ = 0;
};

}  // namespace host
