// The page's picture: frames converted to canvas colours and drawn at 4:3 with the desktop's
// layout (sharp-bilinear, or whole multiples only), and the console text while the VGA is in
// text mode.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/frame_pacing.h"
#include "machine/machine.h"

namespace host::web {

class PageScreen {
 public:
  explicit PageScreen(bool integerScale);

  // A frame the VGA displayed: it waits in the queue to be shown.
  void Add(const machine::VgaFrame& frame) { queue_.Push(frame); }
  bool Empty() const { return queue_.Empty() && !shown_; }

  // At most once per refresh of the display: the waiting frame whose time matches `heard`
  // (the virtual time of the sound heard now, as the desktop's window chooses it), or the
  // newest when nothing is heard (a run with no pacing). A resized canvas gets the shown
  // frame again.
  void Show(std::optional<machine::Nanoseconds> heard);
  std::uint64_t FramesPresented() const { return presented_; }

 private:
  void Draw();

  bool integerScale_;
  FrameQueue queue_;
  const FrameQueue::Frame* shown_ = nullptr;
  std::vector<std::uint8_t> rgba_;
  double lastDisplayFrame_ = -1;
  double presentedDisplayFrame_ = -1;
  std::uint64_t presented_ = 0;
};

// What DOS has written since the screen was last set to text mode, shown on the page while
// the machine is in text mode (setting a mode clears the screen, so the closing banner stands
// alone as it would on the monitor).
class PageConsole {
 public:
  // Reads the machine's console and mode; shows the text when it changed.
  void Update(machine::Machine& m);
  bool InTextMode() const { return text_; }

 private:
  bool text_ = false;
  std::size_t from_ = 0;
  std::size_t shownTo_ = 0;
};

}  // namespace host::web
