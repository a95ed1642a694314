// The page's canvas: frames drawn at 4:3, and the console text in text mode.
#include "host/web/page_screen.h"

#include <algorithm>
#include <cmath>

#include "host/frame_colors.h"
#include "host/scaling.h"
#include "host/web/page.h"

namespace host::web {

PageScreen::PageScreen(bool integerScale) : integerScale_(integerScale), rgba_(4 * kFramePixels) {}

void PageScreen::Show(std::optional<machine::Nanoseconds> heard) {
  const double displayFrame = DisplayFrame();
  if (displayFrame == lastDisplayFrame_) return;  // a second picture would never be seen
  lastDisplayFrame_ = displayFrame;
  int width = 0;
  int height = 0;
  const bool resized = CanvasSize(width, height);
  std::optional<std::size_t> due;
  if (!queue_.Empty()) {
    if (heard) {
      const double refreshHz = DisplayRefreshHz();
      // The refreshes since the last picture went out, one unless the page's turn came late.
      const double refreshes = presented_ == 0 ? 1 : (displayFrame - presentedDisplayFrame_) * refreshHz / 1000;
      due = ChooseFrame(queue_.Times(), *heard, refreshHz, static_cast<unsigned>(std::max(1.0, std::round(refreshes))));
    } else {
      due = queue_.Size() - 1;
    }
  }
  if (due) {
    shown_ = &queue_.Take(*due);
    if (heard) ReportPictureOffset(static_cast<double>(shown_->time - *heard) / machine::kMillisecond);
    presentedDisplayFrame_ = displayFrame;
    ++presented_;
  } else if (!resized || !shown_) {
    return;
  }
  Draw();
}

void PageScreen::Draw() {
  int width = 0;
  int height = 0;
  CanvasSize(width, height);
  for (std::size_t i = 0; i < kFramePixels; ++i) {
    const std::uint32_t c = shown_->argb[i];
    rgba_[4 * i] = static_cast<std::uint8_t>(c >> 16);
    rgba_[4 * i + 1] = static_cast<std::uint8_t>(c >> 8);
    rgba_[4 * i + 2] = static_cast<std::uint8_t>(c);
    rgba_[4 * i + 3] = 0xFF;
  }
  Present(rgba_.data(), ComputeLayout(width, height, integerScale_));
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
