// Everything the show reads, built once: the art in memory, then each file's bytes under
// the name the show opens it by.
#pragma once

#include <string_view>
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
  std::string_view name;  // as the show opens it (demo/show_files.h): "zorbel2.s3m", "data\\kep.sci"
  Bytes bytes;
};

// The module and the 23 data files, in the order of the show's list of its files.
std::vector<ShowFile> MakeShowFiles(const Art& art);

// Every picture, texture and the font through its scene's palette, plus previews of the
// warp and the bump light as the scenes compose them.
std::vector<SheetEntry> MakeSheetEntries(const Art& art);

}  // namespace assetgen
