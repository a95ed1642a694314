// The scene palettes: 768 six-bit bytes each, black at entry 0, and the shapes each scene
// relies on (dark low entries for the sinking noise, one brightness ramp for the blur,
// a light ramp for the bump scene, the city's colours shared by scenes 1 and 3).
#include "tests/tools/show_files.h"

namespace tools_test {
namespace {

struct PaletteCase {
  const char* file;
  std::size_t at;  // offset of the palette inside the file
};
constexpr PaletteCase kPalettes[] = {
    {"data/data1.pal", 0}, {"data/paletta.pal", 0}, {"data/bump.pal", 0},     {"data/vect4.pal", 0},
    {"data/pal2.pal", 0},  {"data/pal1.pal", 0},    {"data/hatter5.sci", 10},  // the warp texture's own
};

TEST(Palettes, AreSixBitWithBlackAtEntryZero) {
  for (const PaletteCase& c : kPalettes) {
    SCOPED_TRACE(c.file);
    const Bytes f = ShowFile(c.file);
    if (c.at == 0) {
      EXPECT_EQ(f.size(), 768u);
    }
    ASSERT_GE(f.size(), c.at + 768);
    const Palette p = PaletteOf(f, c.at);
    for (std::size_t k = 0; k < p.size(); ++k) ASSERT_LE(p[k], 63) << "byte " << k;
    EXPECT_EQ(p[0] + p[1] + p[2], 0) << "entry 0 is the background and must be black";
  }
}

// Halved noise falls towards entry 0, so the low entries must be dark and darken towards 0.
TEST(Palettes, LogoPaletteSinksIntoBlack) {
  const Palette p = PaletteOf(ShowFile("data/paletta.pal"));
  for (int e = 1; e < 32; ++e) {
    EXPECT_LE(Luma(p, e), 24) << "entry " << e;
    EXPECT_GE(Luma(p, e) + 0.6, Luma(p, e - 1)) << "entry " << e << " is darker than the one below it";
  }
  for (int e = 1; e < 8; ++e) EXPECT_LE(Luma(p, e), 5) << "entry " << e << ": after four halvings, nearly black";
}

// "kep.sci" is shown in scene 1 and scene 3: both palettes must colour it alike.
TEST(Palettes, LogoAndObjectPalettesShareTheBackdropRange) {
  const Palette logos = PaletteOf(ShowFile("data/paletta.pal"));
  const Palette object = PaletteOf(ShowFile("data/vect4.pal"));
  const Bytes kep = ShowFile("data/kep.sci");
  ASSERT_EQ(kep.size(), kPixelOffset + 64000);
  int highest = 0;
  for (std::size_t k = kPixelOffset; k < kep.size(); ++k) highest = std::max<int>(highest, kep[k]);
  for (int e = 0; e <= highest; ++e)
    for (int c = 0; c < 3; ++c) ASSERT_EQ(logos[e * 3 + c], object[e * 3 + c]) << "entry " << e;
  EXPECT_LT(highest, 128) << "the backdrop leaves room for the object's shading";
}

// The blur averages colour indices, so the text palette must be one ramp of brightness.
TEST(Palettes, TextAndBumpPalettesAreRampsFromBlack) {
  struct Ramp {
    const char* file;
    int last;
  };
  for (const Ramp r : {Ramp{"data/pal2.pal", 254}, Ramp{"data/bump.pal", 255}}) {
    SCOPED_TRACE(r.file);
    const Palette p = PaletteOf(ShowFile(r.file));
    for (int e = 1; e <= r.last; ++e) ASSERT_GE(Luma(p, e) + 0.6, Luma(p, e - 1)) << "entry " << e;
    EXPECT_GE(Luma(p, r.last), 55) << "the top of the ramp is near white";
  }
}

}  // namespace
}  // namespace tools_test
