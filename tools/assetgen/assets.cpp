#include "assetgen/assets.h"

#include <algorithm>
#include <cmath>

#include "assetgen/font.h"
#include "assetgen/music.h"
#include "assetgen/pictures.h"
#include "assetgen/textures.h"

namespace assetgen {
namespace {

// A 256 x 256 texture image as "hatter5.sci" needs it; the file's pixels are all 65,536.
IndexImage WarpPreview(const Art& art, int du, int dv) {
  IndexImage out(320, 200, 0);
  for (int k = 0; k < 64000; ++k) {
    const int u = (art.warp.column[k] + du) & 255, v = (art.warp.row[k] + dv) & 255;
    out.pixels[k] = art.circuitTile.At(u, v);
  }
  return out;
}

// The bump light as the scene draws it: the spot's 256 x 256 square with its top-left at
// (x, y), the light map looked up through the height field's slopes.
IndexImage BumpPreview(const Art& art, int x, int y) {
  IndexImage out(320, 200, 0);
  const auto h = [&](int p) { return (p >= 640 && p < 64000) ? art.turbine.pixels[p] : 0; };  // rows 0-1 cleared
  for (int r = 0; r < 256; ++r)
    for (int c = 0; c < 256; ++c) {
      const int px = x + c, py = y + r;
      if (px < 0 || px > 319 || py < 0 || py > 199) continue;
      const int p = py * 320 + px;
      const int gx = h(p + 1) - h(p - 1), gy = h(p + 320) - h(p - 320);
      const int ax = std::abs(c - 128 - gx), ay = std::abs(r - 128 - gy);
      const int ix = ax > 128 ? 0 : 128 - ax, iy = ay > 128 ? 0 : 128 - ay;
      out.pixels[p] = art.lightMap[iy * 256 + ix];
    }
  return out;
}

IndexImage FirstRowsCleared(IndexImage image, int rows) {
  std::fill(image.pixels.begin(), image.pixels.begin() + rows * image.width, 0);
  return image;
}

}  // namespace

Art MakeArt() {
  Art art;
  art.palettes = MakeScenePalettes();
  art.skyline = MakeSkyline();
  art.logoSheet = MakeLogoSheet();
  art.pairSheet = MakePairSheet();
  art.beatSheet = MakeBeatSheet();
  art.title = MakeTitle();
  art.tooCool = MakeTooCool();
  art.turbine = MakeTurbine();
  art.circuitTile = MakeCircuitTile();
  art.codeListing = MakeCodeListing();
  art.studio = MakeStudioEnvironment();
  art.sunset = MakeSunsetEnvironment();
  art.font = MakeFont();
  art.lightMap = MakeLightMap();
  art.warp = MakeTunnelTables();
  art.knot = MakeKnot();
  art.torus = MakeTorus();
  return art;
}

std::vector<ShowFile> MakeShowFiles(const Art& art) {
  const ScenePalettes& p = art.palettes;
  return {
      {"zorbel2.s3m", MakeModule()},
      {"data/data1.pal", p.opening.File()},
      {"data/paletta.pal", p.logos.File()},
      {"data/kep.sci", PictureFile(art.skyline, p.logos)},
      {"data/3.sci", PictureFile(art.logoSheet, p.logos)},
      {"data/1.sci", PictureFile(art.pairSheet, p.logos)},
      {"data/2.sci", PictureFile(art.beatSheet, p.logos)},
      {"data/zorbelin.sci", PictureFile(art.title, p.logos)},
      {"data/toocool.sci", PictureFile(art.tooCool, p.logos)},
      {"data/turbina.sci", PictureFile(art.turbine, p.bump)},
      {"data/bump.pal", p.bump.File()},
      {"data/ss.sss", art.lightMap},
      {"data/vect4.pal", p.object.File()},
      {"data/env1.256", TextureFile(art.studio, 65536)},
      {"data/9.v4", ObjectFile(art.knot)},
      {"data/szar1.pin", art.warp.column},
      {"data/fasz3.---", art.warp.row},
      {"data/hatter5.sci", PictureFile(art.circuitTile, p.tile)},
      {"data/chars2.dat", art.font},
      {"data/pal2.pal", p.text.File()},
      {"data/k.256", TextureFile(art.sunset, 65535)},
      {"data/20.v4", ObjectFile(art.torus)},
      {"data/code.sci", PictureFile(art.codeListing, p.code)},
      {"data/pal1.pal", p.code.File()},
  };
}

std::vector<SheetEntry> MakeSheetEntries(const Art& art) {
  const ScenePalettes& p = art.palettes;
  return {
      {"kep.sci - paletta.pal", FirstRowsCleared(art.skyline, 2), p.logos},
      {"kep.sci - vect4.pal", FirstRowsCleared(art.skyline, 1), p.object},
      {"3.sci - logo strips", art.logoSheet, p.logos},
      {"1.sci - rows 54-95 seen", FirstRowsCleared(art.pairSheet, 54), p.logos},
      {"2.sci - strips and poster", art.beatSheet, p.logos},
      {"zorbelin.sci - title", FirstRowsCleared(art.title, 54), p.logos},
      {"toocool.sci", FirstRowsCleared(art.tooCool, 2), p.logos},
      {"turbina.sci - bump.pal", FirstRowsCleared(art.turbine, 2), p.bump},
      {"bump light preview", BumpPreview(art, 22, -40), p.bump},
      {"env1.256 - vect4.pal", art.studio, p.object},
      {"hatter5.sci - own palette", art.circuitTile, p.tile},
      {"warp preview", WarpPreview(art, 0, 0), p.tile},
      {"chars2.dat - pal2.pal", FontSheet(art.font), p.text},
      {"code.sci - pal1.pal", art.codeListing, p.code},
      {"k.256 - pal1.pal", art.sunset, p.code},
  };
}

}  // namespace assetgen
