// A displayed VGA frame turned into host colours: each pixel's DAC entry, 6-bit components
// widened to 8 bits.
#pragma once

#include <cstdint>
#include <span>

#include "machine/page_geometry.h"
#include "machine/vga.h"

namespace host {

constexpr int kFrameWidth = machine::kPageWidth;
constexpr int kFrameHeight = machine::kPageHeight;
constexpr std::size_t kFramePixels = kFrameWidth * kFrameHeight;

// 0..63 -> 0..255 with 63 -> 255: the top bits repeated into the low ones.
constexpr std::uint8_t WidenDacComponent(std::uint8_t v) {
  v &= 0x3F;
  return static_cast<std::uint8_t>((v << 2) | (v >> 4));
}

// Red, green, blue bytes per pixel, row-major: 3 x 64,000 bytes.
void FrameToRgb(const machine::VgaFrame& frame, std::span<std::uint8_t> rgb);
// Red, green, blue and alpha (255) bytes per pixel, as a canvas's image data holds them.
void FrameToRgba(const machine::VgaFrame& frame, std::span<std::uint8_t> rgba);
// One 32-bit 0xAARRGGBB word per pixel (alpha 255), for a streaming texture.
void FrameToArgb(const machine::VgaFrame& frame, std::span<std::uint32_t> argb);

}  // namespace host
