// Making the art, and each show file's bytes under the show's own name for it.
#include "assetgen/assets.h"

#include <algorithm>
#include <cmath>

#include "assetgen/font.h"
#include "assetgen/music.h"
#include "assetgen/pictures.h"
#include "assetgen/previews.h"
#include "assetgen/textures.h"
#include "demo/show_files.h"

namespace assetgen {
namespace {

namespace files = demo::files;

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
      {files::kModule, MakeModule()},
      {files::kStartPalette, p.opening.File()},
      {files::kScalePalette, p.logos.File()},
      {files::kBackdrop, PictureFile(art.skyline, p.logos)},
      {files::kFirstLogo, PictureFile(art.logoSheet, p.logos)},
      {files::kFirstOverlay, PictureFile(art.pairSheet, p.logos)},
      {files::kSecondLogo, PictureFile(art.beatSheet, p.logos)},
      {files::kTitle, PictureFile(art.title, p.logos)},
      {files::kThirdLogo, PictureFile(art.tooCool, p.logos)},
      {files::kHeightField, PictureFile(art.turbine, p.bump)},
      {files::kBumpPalette, p.bump.File()},
      {files::kLightMap, art.lightMap},
      {files::kObjectPalette, p.object.File()},
      {files::kEnvTexture, TextureFile(art.studio, 65536)},
      {files::kFirstObject, ObjectFile(art.knot)},
      {files::kWarpColumns, art.warp.column},
      {files::kWarpRows, art.warp.row},
      {files::kWarpTexture, PictureFile(art.circuitTile, p.tile)},
      {files::kFont, art.font},
      {files::kTextPalette, p.text.File()},
      {files::kObjectTexture, TextureFile(art.sunset, 65535)},
      {files::kSecondObject, ObjectFile(art.torus)},
      {files::kScrollPicture, PictureFile(art.codeListing, p.code)},
      {files::kLastPalette, p.code.File()},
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
      {"bump light preview", BumpPreview(art.turbine, art.lightMap, 22, -40), p.bump},
      {"env1.256 - vect4.pal", art.studio, p.object},
      {"hatter5.sci - own palette", art.circuitTile, p.tile},
      {"warp preview", WarpPreview(art.warp, art.circuitTile, 0, 40), p.tile},
      {"9.v4 over kep.sci, zoom 40", ObjectPreview(art.knot, art.studio, FirstRowsCleared(art.skyline, 1), 30, 40),
       p.object},
      {"9.v4 over kep.sci, zoom 64", ObjectPreview(art.knot, art.studio, FirstRowsCleared(art.skyline, 1), 115, 64),
       p.object},
      {"chars2.dat - pal2.pal", FontSheet(art.font), p.text},
      {"code.sci - pal1.pal", art.codeListing, p.code},
      {"k.256 - pal1.pal", art.sunset, p.code},
      {"20.v4 over code.sci, zoom 17", ObjectPreview(art.torus, art.sunset, art.codeListing, 130, 17), p.code},
  };
}

}  // namespace assetgen
