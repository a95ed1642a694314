// The 3D objects (".v4"): point count, triangle count, the points, their normals (scaled to
// length 128) and the triangles' vertex numbers (1-based), little-endian 16-bit throughout.
#pragma once

#include <array>
#include <vector>

#include "assetgen/bytes.h"

namespace assetgen {

struct Mesh {
  std::vector<std::array<int, 3>> points;   // object units
  std::vector<std::array<int, 3>> normals;  // each about 128 long
  std::vector<std::array<int, 3>> faces;    // 1-based vertex numbers, wound so that the
                                            // renderer draws the side the normals face
};

// "9.v4": a (2, 3) torus knot tube, 105 x 10 points, 2,100 triangles, about 430 units in
// radius (scene 3 draws it at zoom 40..67).
Mesh MakeKnot();
// "20.v4": a torus of 20 segments round its ring and 17 round its tube: 340 points and
// 680 triangles, exactly 8,164 bytes; about 1,100 units in radius (zoom 15..19).
Mesh MakeTorus();

// 4 + 12 N + 6 F bytes.
Bytes ObjectFile(const Mesh& mesh);

}  // namespace assetgen
