// The scrolled frame of scene 8: two dword copies with the offsets moved by the scroll.
#include "demo/scene_steps.h"

#include "machine/page_geometry.h"
#include "video/video.h"

namespace demo {

void ComposeScrollFrame(machine::Machine& m, machine::FarPointer picture, machine::FarPointer frame,
                        std::uint16_t scrollRow, std::uint16_t jitter) {
  constexpr auto kRowBytes = static_cast<std::uint16_t>(machine::kPageWidth);
  using machine::kRowDwords;
  // Runs to the end of the picture, one row past the cycle: with scrollRow 50, picture rows 50 to
  // 199 land on frame rows 0 to 149.
  video::CopyDwordsAt(m, picture.segment, static_cast<std::uint16_t>(picture.offset + scrollRow * kRowBytes + jitter),
                      frame.segment, frame.offset,
                      static_cast<std::uint16_t>((machine::kPageHeight - scrollRow) * kRowDwords));
  // Has to come second, since it starts on the surplus row 199 just copied and overwrites it: with
  // scrollRow 50, picture rows 0 to 49 fill frame rows 149 to 198.
  video::CopyDwordsAt(m, picture.segment, static_cast<std::uint16_t>(picture.offset + jitter), frame.segment,
                      static_cast<std::uint16_t>(frame.offset + (kScrollRows - scrollRow) * kRowBytes),
                      static_cast<std::uint16_t>(scrollRow * kRowDwords));
}

}  // namespace demo
