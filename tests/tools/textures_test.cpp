// The environment maps: 256 x 256 texels in their scene's shading ranges, brightest where
// the surface faces the viewer (u = v = 128), which the objects' normals reach as they
// turn; only the disc of radius 128 around it is ever looked up.
#include <cmath>

#include "tests/tools/show_files.h"

namespace tools_test {
namespace {

struct TextureCase {
  const char* file;
  const char* palette;
  int firstEntry;  // the texture's shading range starts here
  std::size_t minBytes, maxBytes;
};
constexpr TextureCase kTextures[] = {
    {"data/env1.256", "data/vect4.pal", 96, 65535, 65536},  // the show reads its first 65,535
    {"data/k.256", "data/pal1.pal", 64, 65000, 65535},      // read whole with a 16-bit count
};

TEST(Textures, AreBrightestWhereTheSurfaceFacesTheViewer) {
  for (const TextureCase& c : kTextures) {
    SCOPED_TRACE(c.file);
    const Bytes t = ShowFile(c.file);
    ASSERT_GE(t.size(), c.minBytes);
    ASSERT_LE(t.size(), c.maxBytes);
    const Palette p = PaletteOf(ShowFile(c.palette));
    const double centre = Luma(p, t[128 * 256 + 128]);
    EXPECT_GE(centre, 55) << "the key light";
    double sum = 0;
    int count = 0;
    for (int v = 0; v < 256; ++v)
      for (int u = 0; u < 256; ++u) {
        if (std::hypot(u - 128, v - 128) > 127 || std::size_t(v * 256 + u) >= t.size()) continue;
        const std::uint8_t texel = t[v * 256 + u];
        ASSERT_GE(texel, c.firstEntry) << u << "," << v;
        ASSERT_LE(Luma(p, texel), centre + 0.01) << u << "," << v;
        sum += Luma(p, texel);
        ++count;
      }
    EXPECT_GE(sum / count, 12) << "a chrome world, not a black one";
    EXPECT_LE(sum / count, 48);
  }
}

}  // namespace
}  // namespace tools_test
