// The page's canvas: frames drawn at 4:3, and the console text in text mode.
#include "host/web/page_screen.h"

#include "host/frame_colors.h"
#include "host/scaling.h"
#include "host/web/page.h"

namespace host::web {

PageScreen::PageScreen(bool integerScale) : integerScale_(integerScale), rgba_(4 * kFramePixels) {}

void PageScreen::Show(const machine::VgaFrame& frame) {
  // One picture per refresh of the display: a second one would never be seen.
  const double displayFrame = DisplayFrame();
  if (shown_ && displayFrame == shownInDisplayFrame_) return;
  int width = 0;
  int height = 0;
  const bool resized = CanvasSize(width, height);
  const bool fresh = !shown_ || frame.number != shownNumber_;
  if (!fresh && !resized) return;
  shownInDisplayFrame_ = displayFrame;
  FrameToRgba(frame, rgba_);
  Present(rgba_.data(), ComputeLayout(width, height, integerScale_));
  shown_ = true;
  shownNumber_ = frame.number;
  if (fresh) ++presented_;
}

void PageConsole::Update(machine::Machine& m) {
  const bool text = !m.Video().InGraphicsMode();
  const std::string& console = m.DosServices().ConsoleText();
  if (!text) {
    // Whatever is written from here on comes after the screen was cleared by the next mode set.
    from_ = console.size();
    text_ = false;
    return;
  }
  if (text_ && shownTo_ == console.size()) return;
  text_ = true;
  ShowConsole(std::string_view(console).substr(std::min(from_, console.size())));
  shownTo_ = console.size();
}

}  // namespace host::web
