// The show's pictures (".sci"): header, palette and pixels. Each generator returns the
// pixels indexed for the palette of the scene that shows them.
#pragma once

#include <string_view>
#include <vector>

#include "assetgen/palettes.h"
#include "assetgen/raster.h"

namespace assetgen {

// The picture file: a 10-byte header (signature, width, height, palette type, storage
// type), the 768-byte palette and the pixels, row after row, uncompressed.
Bytes PictureFile(const IndexImage& image, const Palette& palette);

IndexImage MakeSkyline();      // "kep.sci": scene 1 backdrop and scene 3 object backdrop
IndexImage MakeLogoSheet();    // "3.sci": five logo strips
IndexImage MakePairSheet();    // "1.sci": two pair strips, only rows 54-95 ever seen
IndexImage MakeBeatSheet();    // "2.sci": pair strips, logo strips 4 and 5, and a poster
IndexImage MakeTitle();        // "zorbelin.sci": the title, rows 54-199
IndexImage MakeTooCool();      // "toocool.sci": a full-screen beat flash
IndexImage MakeTurbine();      // "turbina.sci": the bump scene's height field
IndexImage MakeCircuitTile();  // "hatter5.sci": 256 x 256, tiles in both directions
IndexImage MakeCodeListing();  // "code.sci": program text, keywords in colour 42

// The listing's 5 x 7 glyph for a character (8 rows of 5, '#' set), or null.
const std::vector<std::string_view>* SmallGlyph(char c);

}  // namespace assetgen
