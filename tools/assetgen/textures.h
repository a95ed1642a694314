// The texture pages (".256"): 256 rows of 256 colour indices, no header. The objects map
// them by their normals, so both are environment maps: u, v = 128 where the surface faces
// the viewer, the upper half of the page is seen in surfaces facing up.
#pragma once

#include "assetgen/raster.h"

namespace assetgen {

IndexImage MakeStudioEnvironment();  // "env1.256", in vect4.pal's env ranges
IndexImage MakeSunsetEnvironment();  // "k.256", in pal1.pal's torus ranges (never 42)

// The file: all 65,536 texels, or the first `bytes` of them.
Bytes TextureFile(const IndexImage& image, std::size_t bytes);

}  // namespace assetgen
