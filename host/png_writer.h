// PNG files of 8-bit RGB images, through libpng.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace host {

// Writes `rgb` (3 bytes per pixel, row-major) as a PNG. On failure returns false and says why.
bool WritePng(const std::filesystem::path& path, int width, int height, std::span<const std::uint8_t> rgb,
              std::string& error);

}  // namespace host
