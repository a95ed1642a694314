// The warp's coordinate tables and the bump scene's light map.
#pragma once

#include "assetgen/bytes.h"

namespace assetgen {

// A tunnel seen down its axis: per screen pixel, the texture column (the angle round the
// axis, two texture widths per turn) and row (inverse distance from the axis). 64,000
// bytes each, row-major like the screen.
struct WarpTables {
  Bytes column;  // "szar1.pin"
  Bytes row;     // "fasz3.---"
};
WarpTables MakeTunnelTables();

// "ss.sss": 255 rows of 256 bytes; brightest (255) at row 128, column 128, falling off
// smoothly with the distance from it, 0 at 128 and beyond.
Bytes MakeLightMap();

}  // namespace assetgen
