// The page's picture: frames converted to canvas colours and drawn at 4:3 with the desktop's
// layout (sharp-bilinear, or whole multiples only), and the console text while the VGA is in
// text mode.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine/machine.h"

namespace host::web {

class PageScreen {
 public:
  explicit PageScreen(bool integerScale);

  // Draws `frame` unless it is the one on the canvas already and the canvas kept its size, or
  // a picture was drawn in this refresh of the display already.
  void Show(const machine::VgaFrame& frame);
  std::uint64_t FramesPresented() const { return presented_; }

 private:
  bool integerScale_;
  std::vector<std::uint8_t> rgba_;
  bool shown_ = false;
  std::uint64_t shownNumber_ = 0;
  double shownInDisplayFrame_ = -1;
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
