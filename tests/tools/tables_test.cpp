// The warp's two coordinate tables and the bump scene's light map, and the bump light as
// the show's effect draws it over the turbine.
#include <cstdlib>
#include <set>

#include "effects/bump.h"
#include "tests/tools/show_files.h"

namespace tools_test {
namespace {

int CircularDistance(int a, int b) {
  const int d = std::abs(a - b) % 256;
  return std::min(d, 256 - d);
}

// A tunnel: the column runs once round with the angle, the row grows towards the centre,
// and neighbouring pixels look up neighbouring texels (except where the texture repeats).
TEST(WarpTables, MapTheScreenSmoothlyOntoATunnel) {
  const Bytes column = ShowFile("data/szar1.pin");
  const Bytes row = ShowFile("data/fasz3.---");
  ASSERT_EQ(column.size(), 64000u);
  ASSERT_EQ(row.size(), 64000u);
  EXPECT_EQ(std::set<std::uint8_t>(column.begin(), column.end()).size(), 256u) << "every column is seen";
  for (const Bytes* table : {&column, &row}) {
    int smooth = 0, pairs = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x + 1 < 320; ++x, ++pairs)
        smooth += CircularDistance((*table)[y * 320 + x], (*table)[y * 320 + x + 1]) <= 8;
    EXPECT_GE(smooth, pairs * 97 / 100);
  }
  for (int x = 200; x < 319; ++x)  // outwards along the middle row: farther from the axis, nearer
    EXPECT_GE(row[100 * 320 + x], row[100 * 320 + x + 1]) << "column " << x;
  EXPECT_GT(row[100 * 320 + 200], row[100 * 320 + 319]);
}

TEST(LightMap, IsBrightestAtItsCentreAndFallsOffSmoothly) {
  const Bytes map = ShowFile("data/ss.sss");
  ASSERT_GE(map.size(), 32897u) << "rows 0-128 and columns 0-128 are read";
  ASSERT_LE(map.size(), 65535u) << "read whole with a 16-bit count";
  auto at = [&](int r, int c) { return static_cast<int>(map[r * 256 + c]); };
  const int peak = at(128, 128);
  EXPECT_GE(peak, 200);
  for (int r = 0; r <= 128; ++r)
    for (int c = 0; c <= 128; ++c) ASSERT_LE(at(r, c), peak) << r << "," << c;
  for (int k = 128; k > 0; --k) {
    EXPECT_GE(at(128, k), at(128, k - 1)) << "along row 128 at " << k;
    EXPECT_GE(at(k, 128), at(k - 1, 128)) << "along column 128 at " << k;
    EXPECT_LE(at(128, k) - at(128, k - 1), 12) << "a smooth fall, not a step";
  }
  EXPECT_EQ(at(0, 0), 0) << "the square's corners are unlit";
  EXPECT_EQ(at(128, 0), 0);
}

class BumpScene : public ShowMachine {};

// The spot over the turbine as scene 2 draws it (its top-left corner where the light's
// path starts): the relief catches light in many shades.
TEST_F(BumpScene, TheTurbineLightsUpWell) {
  const Bytes heights = ShowFile("data/turbina.sci");
  const Bytes map = ShowFile("data/ss.sss");
  ASSERT_EQ(heights.size(), kPixelOffset + 64000);
  Bytes lit;
  const int code = RunAsShow([&] {
    const machine::FarPointer height = m.Rtl().GetMem(64000, "height");
    const machine::FarPointer light = m.Rtl().GetMem(65535, "light");
    const machine::FarPointer page = m.Rtl().GetMem(64000, "page");
    Write(height, Bytes(heights.begin() + kPixelOffset, heights.end()));
    for (int k = 0; k < 640; ++k) m.Mem().Pointer(height.ToLinear())[k] = 0;  // as the scene clears rows 0-1
    Write(light, map);
    Write(page, Bytes(64000, 0));
    effects::BumpLight(m, -10, -20, height, light, page, 256);
    lit = Read(page, 64000);
  });
  ASSERT_EQ(code, 0) << Console();
  std::set<std::uint8_t> shades;
  double sum = 0;
  int inside = 0;
  for (int y = 0; y < 200; ++y)  // the square's rows 0..235, cut at the page's bottom
    for (int x = 0; x < 246; ++x) {
      shades.insert(lit[y * 320 + x]);
      sum += lit[y * 320 + x];
      ++inside;
    }
  EXPECT_GE(shades.size(), 100u);
  EXPECT_GE(sum / inside, 30);
  EXPECT_LE(sum / inside, 190);
}

}  // namespace
}  // namespace tools_test
