// Frames composed the way the scenes compose them, for the contact sheet: the warp, the
// bump light and the two objects over their backdrops.
#pragma once

#include "assetgen/objects.h"
#include "assetgen/raster.h"
#include "assetgen/tables.h"

namespace assetgen {

IndexImage WarpPreview(const WarpTables& tables, const IndexImage& texture, int du, int dv);
// The spot's 256 x 256 square with its top-left corner at (x, y).
IndexImage BumpPreview(const IndexImage& heights, const Bytes& lightMap, int x, int y);
// The object drawn as the renderer draws it: rotated by `angle` about all three axes,
// scaled by zoom / 255 with both axes negated, faces sorted by summed depth, those facing
// away dropped, the texture looked up by the rotated normals.
IndexImage ObjectPreview(const Mesh& mesh, const IndexImage& texture, const IndexImage& backdrop, int angle, int zoom);

}  // namespace assetgen
