// VGA frames to host pixels: the DAC as 8-bit colours, then RGB, RGBA or ARGB per pixel.
#include "host/frame_colors.h"

#include <array>

namespace host {

namespace {
std::array<std::uint32_t, 256> ArgbPalette(const std::array<std::uint8_t, 768>& dac) {
  std::array<std::uint32_t, 256> palette{};
  for (int i = 0; i < 256; ++i) {
    palette[i] = 0xFF000000u | (std::uint32_t{WidenDacComponent(dac[i * 3])} << 16) |
                 (std::uint32_t{WidenDacComponent(dac[i * 3 + 1])} << 8) | WidenDacComponent(dac[i * 3 + 2]);
  }
  return palette;
}
}  // namespace

void FrameToRgb(const machine::VgaFrame& frame, std::span<std::uint8_t> rgb) {
  const auto palette = ArgbPalette(*frame.dac);
  for (std::size_t i = 0; i < kFramePixels && 3 * i + 2 < rgb.size(); ++i) {
    const std::uint32_t c = palette[frame.pixels[i]];
    rgb[3 * i] = static_cast<std::uint8_t>(c >> 16);
    rgb[3 * i + 1] = static_cast<std::uint8_t>(c >> 8);
    rgb[3 * i + 2] = static_cast<std::uint8_t>(c);
  }
}

void FrameToRgba(const machine::VgaFrame& frame, std::span<std::uint8_t> rgba) {
  const auto palette = ArgbPalette(*frame.dac);
  for (std::size_t i = 0; i < kFramePixels && 4 * i + 3 < rgba.size(); ++i) {
    const std::uint32_t c = palette[frame.pixels[i]];
    rgba[4 * i] = static_cast<std::uint8_t>(c >> 16);
    rgba[4 * i + 1] = static_cast<std::uint8_t>(c >> 8);
    rgba[4 * i + 2] = static_cast<std::uint8_t>(c);
    rgba[4 * i + 3] = 0xFF;
  }
}

void FrameToArgb(const machine::VgaFrame& frame, std::span<std::uint32_t> argb) {
  const auto palette = ArgbPalette(*frame.dac);
  for (std::size_t i = 0; i < kFramePixels && i < argb.size(); ++i) argb[i] = palette[frame.pixels[i]];
}

}  // namespace host
