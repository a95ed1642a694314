// Scenes 5 to 8 and the closing fade: flashing words, the title pair, the falling text under
// the blur, the second object over the scrolling listing, and the white flash that fades to
// black before the show ends.
#include "demo/display_lines.h"
#include "demo/scene_steps.h"
#include "demo/show.h"
#include "demo/show_reads.h"
#include "effects/blur.h"
#include "effects/flash.h"
#include "machine/page_geometry.h"
#include "render3d/object.h"

namespace demo {

namespace {

using machine::kPageBytes;
constexpr std::uint32_t kLongPageBytes = 64'030;  // the scroll reads up to 14 bytes past row 199
using machine::kPageDwords;
using machine::kRowDwords;
using machine::kTexturePageBytes;
constexpr std::uint8_t kPulseChannel = 2;
constexpr std::uint8_t kPulseEntry = 42;
constexpr std::int16_t kTextBaseY = 96;

}  // namespace

void Show::DrawCentred(std::size_t line) {
  const DisplayLine& entry = DisplayLines[line];
  const auto x = static_cast<std::int16_t>(CentredX(entry.length) + Random(4));
  const auto y = static_cast<std::int16_t>(Random(4) + kTextBaseY);
  pictures::DrawText(m_, font_, entry.Text(), x, y, pages_.WorkPage, 0, 14);
}

// ---- Scene 5: flashing words ----

void Show::SetUpText() {
  Release(pages_.WarpTexture, kTexturePageBytes);
  Release(pages_.WarpTableV, kPageBytes);
  font_.FontBuffer = Allocate(pictures::kFontBytes, "FontBuffer");
  pictures::LoadFont(m_, font_, files::kFont, 0, pictures::kFontBytes);
  video::ZeroDwords(m_, pages_.WorkPage, kPageDwords);
  video::LoadBlock(m_, files::kTextPalette, palettes_.SourcePalette, 768, 0);
  video::ShowSourcePalette(m_, palettes_);
}

void Show::SceneFlashingWords() {
  // A new word only in frames that start on a row divisible by 4; in between the same page
  // is copied again.
  do {
    CheckEscape();
    if (Row() % 4 == 0) {
      for (int pass = 0; pass < 3; ++pass) {
        effects::FlashPalette(m_);
        for (int wait = 0; wait < 3; ++wait) video::WaitRetrace(m_);
      }
      video::ZeroDwords(m_, pages_.WorkPage, kPageDwords);
      DrawCentred(kFirstFlashLine + Random(kFlashLineCount));
    }
    video::CopyDwords(m_, pages_.WorkPage, video::kScreenPage, kPageDwords);
    CheckEscape();
  } while (Order() < 15 || Row() > 30);
}

// ---- Scene 6: the two title words, flickering ----

void Show::SceneTitleWords() {
  do {
    CheckEscape();
    if (Row() % 4 == 0) {
      for (int pass = 0; pass < 4; ++pass) {
        effects::FlashPalette(m_);
        for (int wait = 0; wait < 3; ++wait) video::WaitRetrace(m_);
      }
    }
    video::ZeroDwords(m_, pages_.WorkPage, kPageDwords);
    DrawCentred(kTitleLeadLine + Random(2));
    video::CopyDwords(m_, pages_.WorkPage, video::kScreenPage, kPageDwords);
  } while (Order() < 16);
}

// ---- Scene 7: lines of text falling down a blurred page ----

void Show::SetUpFallingText() {
  video::ZeroDwords(m_, pages_.WorkPage, kPageDwords);
  counters_.SubSecondTicks = 0;
  counters_.TickSeconds = 0;
}

void Show::SceneFallingText() {
  do {
    CheckEscape();
    effects::BoxBlur(m_, 0, 1, 320, 198, pages_.WorkPage, pages_.WorkPage, 10);
    // TickSeconds is read twice, for the line and for its row; a tick in between pairs a
    // line with the next row for one frame.
    const std::size_t line = StoryLineEntry(counters_.TickSeconds);
    const auto x = static_cast<std::int16_t>(Random(5));
    const std::int16_t y = StoryLineY(counters_.TickSeconds);
    pictures::DrawText(m_, font_, DisplayLines[line].Text(), x, y, pages_.WorkPage, 0, 14);
    video::CopyDwords(m_, pages_.WorkPage, video::kScreenPage, kPageDwords);
  } while (Order() < 20);
}

// ---- Scene 8: the second object over a scrolling picture, with a colour pulse ----

void Show::SetUpSecondObject() {
  Release(font_.FontBuffer, pictures::kFontBytes);
  Release(pages_.WorkPage, kPageBytes);
  pages_.ScrollPicture = Allocate(kLongPageBytes, "ScrollPicture");
  pages_.FramePage = Allocate(kLongPageBytes, "FramePage");
  pages_.ObjectTexture = AllocateTexturePage("ObjectTexture");
  files::ReadWholeFile(m_, files::kObjectTextureRead, pages_.ObjectTexture);
  pages_.SecondObject = Allocate(files::kSecondObjectBytes, "SecondObject");
  video::LoadBlock(m_, files::kSecondObject, pages_.SecondObject, files::kSecondObjectImageBytes, 0);
  render3d::CheckObjectImage(m_, pages_.SecondObject, files::kSecondObjectImageBytes, files::kSecondObject);
  video::LoadBlock(m_, files::kScrollPicture, pages_.ScrollPicture, kPageBytes, 778);
  video::LoadBlock(m_, files::kLastPalette, palettes_.WorkPalette, 768, 0);
  video::ShowWorkPalette(m_, palettes_);
  scrollRow_ = 0;
  counters_.SpinAngle = 0;
}

void Show::SceneSecondObject() {
  const machine::FarPointer scroll = pages_.ScrollPicture;
  const machine::FarPointer frame = pages_.FramePage;
  do {
    CheckEscape();
    scrollJitter_ = Random(15);
    ComposeScrollFrame(m_, scroll, frame, scrollRow_, scrollJitter_);
    if (counters_.SpinAngle > 359) counters_.SpinAngle = 1;
    const auto x = static_cast<std::int16_t>(Random(5) + 158);
    const auto y = static_cast<std::int16_t>(Random(5) + 98);
    const auto angle = static_cast<std::int16_t>(counters_.SpinAngle);
    const auto zoom = static_cast<std::int16_t>(Random(5) + 15);
    render3d::RenderObject(m_, trig_, *renderer_, pages_.SecondObject, pages_.ObjectTexture, x, y, angle, angle, angle,
                           zoom, frame);
    // Rows 0 to 198; screen row 199 keeps what scene 7 left there.
    video::CopyDwordsAt(m_, frame.segment, frame.offset, video::kScreenSegment, 0, 199 * kRowDwords);
    scrollRow_ = NextScrollRow(scrollRow_);
    const std::uint8_t pulse = PulseGrey(Level(kPulseChannel));
    const std::uint8_t rgb[3] = {pulse, pulse, pulse};
    video::WriteDac(m_, kPulseEntry, rgb);
    video::WaitRetrace(m_);
  } while (Order() <= 24);
}

// ---- The closing fade: white, then 64 steps down to black ----

void Show::ClosingFade() {
  palettes_.WorkPalette.fill(63);
  video::ShowWorkPalette(m_, palettes_);
  video::WaitRetrace(m_);
  for (int step = 0; step < 64; ++step) {
    video::FadeStepDown(m_, palettes_);
    video::WaitRetrace(m_);
    video::WaitRetrace(m_);
  }
  ExitDemo();
}

}  // namespace demo
