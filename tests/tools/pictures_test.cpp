// The pictures: each loads with the show's picture loader at the size its scene reads, and
// keeps its artwork where the scene looks for it.
#include <algorithm>
#include <set>

#include "pictures/picture.h"
#include "tests/tools/show_files.h"

namespace tools_test {
namespace {

struct PictureCase {
  const char* name;  // under data/
  unsigned width, height;
  const char* palette;  // the scene palette the picture carries, or null for its own
};
constexpr PictureCase kPictures[] = {
    {"kep.sci", 320, 200, "paletta.pal"},      {"3.sci", 320, 200, "paletta.pal"},
    {"1.sci", 320, 200, "paletta.pal"},        {"2.sci", 320, 200, "paletta.pal"},
    {"zorbelin.sci", 320, 200, "paletta.pal"}, {"toocool.sci", 320, 200, "paletta.pal"},
    {"turbina.sci", 320, 200, "bump.pal"},     {"hatter5.sci", 256, 256, nullptr},
    {"code.sci", 320, 200, "pal1.pal"},
};

class Pictures : public ShowMachine {};

TEST_F(Pictures, EveryPictureLoadsWithThePictureLoader) {
  for (const PictureCase& c : kPictures) {
    SCOPED_TRACE(c.name);
    const Bytes file = ShowFile(std::string("data/") + c.name);
    ASSERT_EQ(file.size(), kPixelOffset + std::size_t{c.width} * c.height);
    pictures::PictureLoader loader;
    Bytes loaded;
    const int code = RunAsShow([&] {
      const machine::FarPointer page = m.Rtl().GetMem(65536, "test");
      pictures::LoadPicture(m, loader, std::string("data\\") + c.name, page, 65536, false);
      loaded = Read(page, c.width * c.height - 1);
    });
    ASSERT_EQ(code, 0) << Console();
    EXPECT_EQ(loader.PictureHeader.Width, c.width);
    EXPECT_EQ(loader.PictureHeader.Height, c.height);
    EXPECT_TRUE(std::equal(loaded.begin(), loaded.end(), file.begin() + kPixelOffset));
    if (c.palette != nullptr) {
      const Palette scene = PaletteOf(ShowFile(std::string("data/") + c.palette));
      EXPECT_TRUE(std::equal(scene.begin(), scene.end(), loader.PicturePalette.begin()))
          << "the picture's palette is its scene's";
    }
  }
}

// Rows [top, bottom] of a sheet: whether any pixel is set, and the rightmost set column.
struct Band {
  bool any = false;
  int rightmost = -1;
};
Band BandOf(const Bytes& f, unsigned top, unsigned bottom) {
  Band b;
  for (unsigned y = top; y <= bottom; ++y)
    for (unsigned x = 0; x < 320; ++x)
      if (Pixel(f, x, y) != 0) {
        b.any = true;
        b.rightmost = std::max(b.rightmost, static_cast<int>(x));
      }
  return b;
}

// Logo strips are pasted 20 to 84 pixels right of the sheet's column 0 (their artwork
// keeps to the left 240 columns); pair strips up to 64 pixels right (256 columns). Rows
// outside every strip must stay empty, or artwork would be cut in half.
TEST(Sheets, StripArtworkSitsInsideItsStrips) {
  struct Strip {
    const char* sheet;
    unsigned top, bottom;
    int columns;  // artwork within columns 0..columns-1; 0: the rows must be empty
  };
  constexpr Strip kStrips[] = {
      // clang-format off
      {"3.sci", 0, 40, 240},     {"3.sci", 41, 76, 240},    {"3.sci", 77, 119, 240},
      {"3.sci", 120, 158, 240},  {"3.sci", 159, 197, 240},  {"3.sci", 198, 199, 0},
      {"1.sci", 54, 95, 256},    {"1.sci", 46, 53, 0},      {"1.sci", 96, 199, 0},
      {"2.sci", 0, 45, 256},     {"2.sci", 46, 49, 0},      {"2.sci", 50, 95, 256},
      {"2.sci", 120, 158, 240},  {"2.sci", 159, 197, 240},
      // clang-format on
  };
  for (const Strip& s : kStrips) {
    SCOPED_TRACE(std::string(s.sheet) + " rows " + std::to_string(s.top) + "-" + std::to_string(s.bottom));
    const Band band = BandOf(ShowFile(std::string("data/") + s.sheet), s.top, s.bottom);
    if (s.columns == 0) {
      EXPECT_FALSE(band.any);
    } else {
      EXPECT_TRUE(band.any) << "the strip has artwork";
      EXPECT_LT(band.rightmost, s.columns);
    }
  }
}

// The title's rows 0-53 are cleared before every frame: it lives in rows 54-199. The beat
// pictures are bright from edge to edge.
TEST(Sheets, TitleBelowRow54AndBeatPicturesFillTheScreen) {
  const Bytes title = ShowFile("data/zorbelin.sci");
  EXPECT_FALSE(BandOf(title, 0, 53).any);
  EXPECT_TRUE(BandOf(title, 54, 199).any);
  const Bytes flash = ShowFile("data/toocool.sci");
  const Palette logos = PaletteOf(ShowFile("data/paletta.pal"));
  double sum = 0;
  for (std::size_t k = kPixelOffset; k < flash.size(); ++k) sum += Luma(logos, flash[k]);
  EXPECT_GE(sum / 64000, 28) << "a beat flash is a bright picture";
}

// Colour 42 of the code scene is held black and flashed white: the listing's keywords use
// it, and the torus's texture, drawn over the listing, never does.
TEST(Sheets, OnlyTheListingsKeywordsUseColour42) {
  const Bytes listing = ShowFile("data/code.sci");
  ASSERT_EQ(listing.size(), kPixelOffset + 64000);
  EXPECT_GE(std::count(listing.begin() + kPixelOffset, listing.end(), 42), 200);
  const Bytes texture = ShowFile("data/k.256");
  ASSERT_GE(texture.size(), 65000u);
  ASSERT_LE(texture.size(), 65535u) << "read whole with a 16-bit count";
  EXPECT_EQ(std::count(texture.begin(), texture.end(), 42), 0);
}

// The warp texture tiles: across its left and right edges (and its top and bottom, below
// the groove of rows 0-2 that the scene clears) neighbouring texels differ no more than
// neighbours inside it do.
TEST(Sheets, WarpTextureTilesSeamlessly) {
  const Bytes tile = ShowFile("data/hatter5.sci");
  ASSERT_EQ(tile.size(), kPixelOffset + 65536);
  const Palette p = PaletteOf(tile, 10);
  auto luma = [&](unsigned x, unsigned y) { return Luma(p, Pixel(tile, x % 256, y % 256)); };
  double inside = 0, across = 0;
  for (unsigned y = 3; y < 256; ++y) {
    for (unsigned x = 0; x < 255; ++x) inside += std::abs(luma(x, y) - luma(x + 1, y));
    across += std::abs(luma(255, y) - luma(256, y));
  }
  inside /= 255.0 * 253;
  across /= 253;
  EXPECT_LE(across, 1.5 * inside + 1);
  for (unsigned x = 0; x < 256; ++x) EXPECT_EQ(Pixel(tile, x, 0) + Pixel(tile, x, 1), 0) << "the groove, column " << x;
}

}  // namespace
}  // namespace tools_test
