// Everything the show reads, built once: the art in memory, then each file's bytes under
// the name the show opens it by.
#pragma once

#include <string>
#include <vector>

#include "assetgen/bytes.h"
#include "assetgen/contact_sheet.h"
#include "assetgen/objects.h"
#include "assetgen/palettes.h"
#include "assetgen/raster.h"
#include "assetgen/tables.h"

namespace assetgen {

struct Art {
  ScenePalettes palettes;
  IndexImage skyline, logoSheet, pairSheet, beatSheet, title, tooCool;
  IndexImage turbine, circuitTile, codeListing;
  IndexImage studio, sunset;
  Bytes font;
  Bytes lightMap;
  WarpTables warp;
  Mesh knot, torus;
};

Art MakeArt();

struct ShowFile {
  std::string name;  // relative to the show folder: "zorbel2.s3m" or "data/<name>"
  Bytes bytes;
};

// The 23 data files, in the order the show reads them, and the module.
std::vector<ShowFile> MakeShowFiles(const Art& art);

// Every picture, texture and the font through its scene's palette, plus previews of the
// warp and the bump light as the scenes compose them.
std::vector<SheetEntry> MakeSheetEntries(const Art& art);

}  // namespace assetgen
