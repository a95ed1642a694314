// Scenes 1 to 4 of the timeline: noise and music-driven strips, the bump light, the first
// object, the table warp. Each scene's loop runs at least one frame, starts every frame with
// CheckEscape and ends at the first test that finds the music at its order.
#include <cmath>
#include <numbers>
#include <string>

#include "demo/show.h"
#include "demo/show_reads.h"
#include "effects/bump.h"
#include "effects/noise.h"
#include "effects/strips.h"
#include "effects/warp.h"
#include "machine/page_geometry.h"
#include "render3d/object.h"

namespace demo {

namespace {

using machine::kPageBytes;
using machine::kPageDwords;
using machine::kRowDwords;
using machine::kTexturePageBytes;
constexpr std::uint8_t kBeatChannel = 13;
constexpr std::uint8_t kBrightnessChannel = 2;
constexpr std::uint8_t kLoudBeat = 55;

// Scene 1's strips: the orders in which each logo strip shows, and the channels whose
// levels jitter its x and y (x = Random(3) x Level(xChannel) + baseX, y likewise with
// yRandom).
struct LogoStrip {
  std::uint8_t firstOrder, lastOrder;
  std::uint8_t xChannel;
  std::int16_t baseX;
  std::uint16_t yRandom;
  std::uint8_t yChannel;
  std::int16_t baseY;
};
constexpr LogoStrip kLogoStrips[5] = {
    {1, 3, 0, 50, 3, 4, 80},  // strip 1
    {1, 2, 1, 80, 4, 3, 50},  // strip 2
    {2, 3, 0, 20, 3, 1, 20},  // strip 3
    {3, 4, 4, 50, 3, 4, 80},  // strip 4
    {2, 4, 2, 50, 3, 4, 80},  // strip 5
};

}  // namespace

void Show::RunTimeline() {
  scene_ = 1;
  SceneNoiseAndStrips();
  scene_ = 2;
  SetUpBumpLight();
  SceneBumpLight();
  scene_ = 3;
  SetUpFirstObject();
  SceneFirstObject();
  scene_ = 4;
  SetUpWarp();
  SceneWarp();
  scene_ = 5;
  SetUpText();
  SceneFlashingWords();
  scene_ = 6;
  SceneTitleWords();
  scene_ = 7;
  SetUpFallingText();
  SceneFallingText();
  scene_ = 8;
  SetUpSecondObject();
  SceneSecondObject();
  scene_ = kClosingScene;
  ClosingFade();
}

// ---- Scene 1: noise and strips, then a checkerboard blend of pictures ----

void Show::SceneNoiseAndStrips() {
  // Each delayed picture arrives once, in the first frame whose order qualifies, even if
  // the song later jumps back.
  do {
    CheckEscape();
    if (Order() < 3) effects::BrightenNoise(m_, pages_.NoisePage, 20);
    if (const std::uint8_t order = Order(); order >= 3 && order <= 5) effects::HalveNoise(m_, pages_.NoisePage);
    pages_.BeatPage = Level(kBeatChannel) > kLoudBeat ? pages_.LogoPage : pages_.BackdropPage;
    video::ScalePalette(m_, palettes_, static_cast<std::uint8_t>(Level(kBrightnessChannel) + 1));
    video::ZeroDwords(m_, pages_.WorkPage, kPageDwords);
    DrawScene1Strips(Order());
    if (const std::uint8_t order = Order(); order == 4 || order == 5) {
      if (!loadedSecondLogo_) {
        pictures::LoadPicture(m_, pictureLoader_, files::kSecondLogo, pages_.LogoPage, kPageBytes, false);
        loadedSecondLogo_ = true;
      }
      DrawScene1PairStrips();
    }
    if (Order() >= 5 && !loadedTitle_) {
      pictures::LoadPicture(m_, pictureLoader_, files::kTitle, pages_.OverlayPage, kPageBytes, false);
      loadedTitle_ = true;
    }
    // Rows 0 to 53 of the overlay never show, from the first frame on.
    video::ZeroDwords(m_, pages_.OverlayPage, 54 * kRowDwords);
    if (Order() >= 6 && !loadedThirdLogo_) {
      pictures::LoadPicture(m_, pictureLoader_, files::kThirdLogo, pages_.LogoPage, kPageBytes, false);
      video::ZeroDwords(m_, pages_.LogoPage, 2 * kRowDwords);
      loadedThirdLogo_ = true;
    }
    if (Order() < 5) {
      effects::CheckerMerge(m_, video::kScreenPage, pages_.NoisePage, pages_.WorkPage);
    } else {
      effects::CheckerMerge(m_, video::kScreenPage, pages_.BeatPage, pages_.OverlayPage);
    }
    CheckEscape();
  } while (Order() < 7);
}

void Show::DrawScene1Strips(std::uint8_t order) {
  for (std::uint8_t strip = 1; strip <= 5; ++strip) {
    const LogoStrip& s = kLogoStrips[strip - 1];
    if (order < s.firstOrder || order > s.lastOrder) continue;
    // Each coordinate is computed on its own line so that the draws come in this order.
    const auto x = static_cast<std::int16_t>(Random(3) * Level(s.xChannel) + s.baseX);
    const auto y = static_cast<std::int16_t>(Random(s.yRandom) * Level(s.yChannel) + s.baseY);
    effects::DrawLogoStrip(m_, pages_.LogoPage, strip, x, y, pages_.WorkPage);
  }
}

void Show::DrawScene1PairStrips() {
  if (Level(kBrightnessChannel) < kLoudBeat) {
    const auto x = static_cast<std::int16_t>(Level(11));
    const auto y = static_cast<std::int16_t>(Level(kBrightnessChannel) * 2 + 20);
    effects::DrawPairStripA(m_, pages_.OverlayPage, 1, x, y, pages_.WorkPage);
  } else {
    const auto x = static_cast<std::int16_t>(Level(11));
    const auto y = static_cast<std::int16_t>(Level(kBrightnessChannel) + 30);
    effects::DrawPairStripA(m_, pages_.OverlayPage, 2, x, y, pages_.WorkPage);
  }
  if (Level(kBrightnessChannel) < kLoudBeat) {
    const auto x = static_cast<std::int16_t>(Level(12) + 20);
    const auto y = static_cast<std::int16_t>(Level(11) + 30);
    effects::DrawPairStripB(m_, pages_.LogoPage, 1, x, y, pages_.WorkPage);
  } else {
    const auto x = static_cast<std::int16_t>(Level(12) * 2);
    const auto y = static_cast<std::int16_t>(Level(11) * 3 / 2 + 10);
    effects::DrawPairStripB(m_, pages_.LogoPage, 2, x, y, pages_.WorkPage);
  }
}

// ---- Scene 2: a bump-mapped light moving over a picture ----

void Show::SetUpBumpLight() {
  Release(pages_.OverlayPage, kPageBytes);
  Release(pages_.BackdropPage, kPageBytes);
  Release(pages_.LogoPage, kPageBytes);
  Release(pages_.WorkPage, kPageBytes);
  Release(pages_.NoisePage, kPageBytes);
  pages_.HeightMap = Allocate(kPageBytes, "HeightMap");
  pages_.LightMap = Allocate(files::kLightMapBytes, "LightMap");
  pages_.LightPage = Allocate(kPageBytes, "LightPage");
  video::LoadBlock(m_, files::kHeightField, pages_.HeightMap, kPageBytes, 778);
  video::ZeroDwords(m_, pages_.HeightMap, 2 * kRowDwords);
  video::LoadBlock(m_, files::kBumpPalette, palettes_.WorkPalette, 768, 0);
  video::ShowWorkPalette(m_, palettes_);
  files::ReadWholeFile(m_, files::kLightMapRead, pages_.LightMap);
  video::ZeroDwords(m_, pages_.LightPage, kPageDwords);
  video::ZeroDwords(m_, video::kScreenPage, 3 * kRowDwords);
}

void Show::SceneBumpLight() {
  do {
    CheckEscape();
    // Extended precision, angle in radians, rounded to nearest with ties to even.
    const long double phase = lightPhase_;
    lightX_ =
        static_cast<std::int16_t>(std::nearbyint(std::sin(phase * std::numbers::pi_v<long double> / 130) * 80) - 10);
    lightY_ =
        static_cast<std::int16_t>(std::nearbyint(std::cos(phase * std::numbers::pi_v<long double> / 150) * 30) - 20);
    m_.Charge(machine::CostKind::kFloatOp, 12);
    effects::BumpLight(m_, lightX_, lightY_, pages_.HeightMap, pages_.LightMap, pages_.LightPage, 256);
    video::CopyDwordsAt(m_, pages_.LightPage.segment, static_cast<std::uint16_t>(pages_.LightPage.offset + 960),
                        video::kScreenSegment, 960, 197 * kRowDwords);
    video::ZeroDwords(m_, video::kScreenPage, 3 * kRowDwords);
    video::ZeroDwords(m_, pages_.LightPage, kPageDwords);
    lightPhase_ = static_cast<std::uint16_t>(lightPhase_ + 6);
    if (Level(kBeatChannel) > kLoudBeat) {
      video::CopyDwordsAt(m_, pages_.HeightMap.segment, pages_.HeightMap.offset, video::kScreenSegment, 0, kPageDwords);
    }
  } while (Order() < 8);
}

// ---- Scene 3: a spinning environment-mapped object over a backdrop ----

void Show::SetUpFirstObject() {
  video::LoadBlock(m_, files::kObjectPalette, palettes_.SourcePalette, 768, 0);
  video::ShowSourcePalette(m_, palettes_);
  Release(pages_.HeightMap, kPageBytes);
  Release(pages_.LightPage, kPageBytes);
  Release(pages_.LightMap, files::kLightMapBytes);
  pages_.ObjectPage = Allocate(kPageBytes, "ObjectPage");
  pages_.EnvTexture = AllocateTexturePage("EnvTexture");
  pages_.ObjectBackdrop = Allocate(kPageBytes, "ObjectBackdrop");
  video::LoadBlock(m_, files::kBackdrop, pages_.ObjectBackdrop, kPageBytes, 778);
  video::LoadBlock(m_, files::kEnvTexture, pages_.EnvTexture, kTexturePageBytes - 1, 0);
  // The block is as large as the file, so its size is checked before the block is taken, and
  // a heap too full for it names the file.
  pages_.FirstObjectBytes = files::WholeFileSizeOrDie(m_, files::kFirstObjectRead);
  const std::string block =
      "FirstObject (" + std::string(files::kFirstObject) + ", " + std::to_string(pages_.FirstObjectBytes) + " bytes)";
  pages_.FirstObject = Allocate(pages_.FirstObjectBytes, block.c_str());
  files::ReadWholeFile(m_, files::kFirstObjectRead, pages_.FirstObject);
  render3d::CheckObjectImage(m_, pages_.FirstObject, pages_.FirstObjectBytes, files::kFirstObject);
  counters_.SpinAngle = 1;
  video::ZeroDwords(m_, pages_.ObjectPage, kPageDwords);
  video::ZeroDwords(m_, pages_.ObjectBackdrop, kRowDwords);
}

void Show::SceneFirstObject() {
  do {
    CheckEscape();
    const std::uint8_t level = Level(kBrightnessChannel);
    const auto x = static_cast<std::int16_t>(Random(20) + 150);
    const auto y = static_cast<std::int16_t>(Random(20) + 90);
    const auto angle = static_cast<std::int16_t>(counters_.SpinAngle);
    const auto zoom = static_cast<std::int16_t>(Random(4) + level);
    render3d::RenderObject(m_, trig_, *renderer_, pages_.FirstObject, pages_.EnvTexture, x, y, angle, angle, angle,
                           zoom, pages_.ObjectPage);
    video::CopyDwordsAt(m_, pages_.ObjectPage.segment, pages_.ObjectPage.offset, video::kScreenSegment, 0, kPageDwords);
    video::CopyDwordsAt(m_, pages_.ObjectBackdrop.segment, pages_.ObjectBackdrop.offset, pages_.ObjectPage.segment,
                        pages_.ObjectPage.offset, kPageDwords);
  } while (Order() < 10);
}

// ---- Scene 4: a picture warped through two tables, fading out at its end ----

void Show::SetUpWarp() {
  Release(pages_.ObjectPage, kPageBytes);
  Release(pages_.EnvTexture, kTexturePageBytes);
  Release(pages_.ObjectBackdrop, kPageBytes);
  services_.RestoreTimer();
  pages_.WarpTableU = Allocate(kPageBytes, "WarpTableU");
  pages_.WarpTableV = Allocate(kPageBytes, "WarpTableV");
  pages_.WarpTexture = AllocateTexturePage("WarpTexture");
  pages_.WorkPage = Allocate(kPageBytes, "WorkPage");
  counters_.WarpStep = 6;
  video::LoadBlock(m_, files::kWarpColumns, pages_.WarpTableU, kPageBytes, 0);
  video::LoadBlock(m_, files::kWarpRows, pages_.WarpTableV, kPageBytes, 0);
  pictures::LoadPicture(m_, pictureLoader_, files::kWarpTexture, pages_.WarpTexture, kTexturePageBytes, true);
  video::ZeroDwords(m_, pages_.WarpTexture, 2 * kRowDwords);
  palettes_.WorkPalette = pictureLoader_.PicturePalette;
  m_.Charge(machine::CostKind::kMemoryByte, palettes_.WorkPalette.size());
  InstallFrameTimer(sceneTickPointer_);
  counters_.WarpShiftU = 0;
  counters_.WarpShiftV = 0;
}

void Show::SceneWarp() {
  do {
    CheckEscape();
    const auto du = static_cast<std::uint8_t>(counters_.WarpShiftU);
    const auto dv = static_cast<std::uint8_t>(counters_.WarpShiftV);
    effects::WarpByTables(m_, pages_.WarpTableU, pages_.WarpTableV, pages_.WarpTexture, video::kScreenPage, 256, du,
                          dv);
    if (Order() >= 11) video::FadeStepDown(m_, palettes_);
    video::WaitRetrace(m_);
    CheckEscape();
  } while (Order() < 12);
}

}  // namespace demo
