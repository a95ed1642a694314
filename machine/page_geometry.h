// The pages every layer shares. A frame buffer is laid out as mode 13h's screen memory:
// 320 x 200 one-byte colour indices, row-major, pixel (x, y) at byte y x 320 + x. A texture
// page is 256 x 256 bytes, texel (u, v) at byte (v x 256 + u) modulo 65,536.
#pragma once

#include <cstdint>

namespace machine {

inline constexpr std::int32_t kPageWidth = 320;
inline constexpr std::int32_t kPageHeight = 200;
inline constexpr std::uint32_t kPageBytes = kPageWidth * kPageHeight;  // 64,000
// The page copies count in 32-bit words.
inline constexpr std::uint16_t kRowDwords = kPageWidth / 4;   // 80
inline constexpr std::uint16_t kPageDwords = kPageBytes / 4;  // 16,000
inline constexpr std::uint32_t kTexturePageBytes = 256 * 256;

}  // namespace machine
