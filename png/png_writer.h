// PNG files through libpng: 8-bit RGB images, and 8-bit indexed images with their palette
// (the natural form of a mode 13h frame, a third of the bytes to compress). A library of its
// own, so the host's frame writer and the asset generator's contact sheet share it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace png {

// Writes `rgb` (3 bytes per pixel, row-major) as a PNG. On failure returns false and says why.
bool WriteRgb(const std::filesystem::path& path, int width, int height, std::span<const std::uint8_t> rgb,
              std::string& error);

// Writes `indices` (one palette index per pixel, row-major) with the 256 colours of
// `palette` (red, green, blue bytes) as an indexed PNG, compressed for speed: these are
// written by the thousand. On failure returns false and says why.
bool WriteIndexed(const std::filesystem::path& path, int width, int height, std::span<const std::uint8_t> indices,
                  std::span<const std::uint8_t, 768> palette, std::string& error);

}  // namespace png
