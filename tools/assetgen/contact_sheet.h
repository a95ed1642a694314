// A PNG that shows every picture, texture and the font through the palette of the scene
// that uses it, with previews of the warp and the bump light, for looking at the art.
#pragma once

#include <string>
#include <vector>

#include "assetgen/palettes.h"
#include "assetgen/raster.h"

namespace assetgen {

struct SheetEntry {
  std::string label;
  IndexImage image;
  Palette palette;
};

// Lays the entries out in rows, each under its label, and writes the PNG; throws
// std::runtime_error when the file cannot be written.
void WriteContactSheet(const std::string& path, const std::vector<SheetEntry>& entries);

}  // namespace assetgen
