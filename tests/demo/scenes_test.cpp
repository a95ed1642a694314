// Scenes of the built show, reached by moving the song's position from the test: the
// once-only picture loads of scene 1, scene 2's black top rows, scene 4's fade at order 11,
// and scene 8's colour pulse and untouched bottom row, each with Escape at the end putting
// the vectors back.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "tests/demo/show_fixture.h"

namespace demo {
namespace {

using testing::BuiltShowFolder;
using testing::BuiltShowPresent;
using testing::ShowRun;

std::vector<std::uint8_t> DataFile(const char* name) {
  std::ifstream in(BuiltShowFolder() / "data" / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> PageBytes(ShowRun& run, machine::FarPointer page) {
  const std::uint8_t* p = run.M().Mem().Pointer(page.ToLinear());
  return {p, p + 64'000};
}

// A watcher that runs `steps` one after another: each waits until its test holds, then acts.
struct Step {
  std::function<bool(ShowRun&)> ready;
  std::function<void(ShowRun&)> act;
};
std::function<bool(ShowRun&)> Steps(std::vector<Step> steps) {
  auto next = std::make_shared<std::size_t>(0);
  return [steps = std::move(steps), next](ShowRun& run) {
    if (*next < steps.size() && steps[*next].ready(run)) steps[(*next)++].act(run);
    return *next < steps.size();
  };
}
// In the scene's frames with the music playing (the song starts late in the start-up, so a
// position set before that would not hold).
auto InScene(std::uint8_t scene) {
  return [scene](ShowRun& run) { return run.S().Music().Playing() && run.S().Scene() == scene; };
}
// Ready a given time after the previous step acted.
auto After(machine::Nanoseconds wait) {
  auto since = std::make_shared<machine::Nanoseconds>(-1);
  return [wait, since](ShowRun& run) {
    if (*since < 0) *since = run.M().Now();
    return run.M().Now() - *since >= wait;
  };
}
auto JumpTo(std::uint16_t order) {
  return [order](ShowRun& run) { run.S().Music().SetPosition(order); };
}
void PressEscape(ShowRun& run) { run.PressEscape(); }

void ExpectEndedWithVectorsBack(ShowRun& run, int code) {
  EXPECT_EQ(code, 0);
  EXPECT_EQ(run.S().Phase(), ShowPhase::kEnded);
  for (int v : {0x08, 0x09, 0x73}) {  // timer, keyboard, the default card's IRQ 11
    EXPECT_EQ(run.M().Processor().GetVector(static_cast<std::uint8_t>(v)), run.VectorBefore(v)) << "vector " << v;
  }
}

constexpr machine::Nanoseconds kHalfSecond = 500 * machine::kMillisecond;

TEST(Scenes, DelayedPicturesLoadOnceEachEvenWhenTheSongJumpsBack) {
  if (!BuiltShowPresent()) GTEST_SKIP() << "the generated show folder is not built";
  ShowRun run(BuiltShowFolder());
  // Order 4 loads 2.sci, order 6 the title and toocool.sci; back at order 4, 2.sci must not
  // come again over toocool.sci.
  run.OnWatch(Steps({{InScene(1), JumpTo(4)},
                     {After(kHalfSecond), JumpTo(6)},
                     {After(kHalfSecond), JumpTo(4)},
                     {After(kHalfSecond), PressEscape}}));
  const int code = run.Run();
  ExpectEndedWithVectorsBack(run, code);
  EXPECT_EQ(run.S().Scene(), 1);

  // The loader reads 63,999 pixels; rows 0 and 1 of the logo sheet are cleared after it.
  const std::vector<std::uint8_t> toocool = DataFile("toocool.sci");
  const std::vector<std::uint8_t> logo = PageBytes(run, run.S().Pages().LogoPage);
  ASSERT_EQ(toocool.size(), 778u + 64'000u);
  EXPECT_TRUE(std::all_of(logo.begin(), logo.begin() + 640, [](std::uint8_t b) { return b == 0; }));
  EXPECT_TRUE(std::equal(logo.begin() + 640, logo.begin() + 63'999, toocool.begin() + 778 + 640))
      << "LogoPage does not hold toocool.sci after the song went back to order 4";
  // The overlay holds the title from row 54 on (rows 0 to 53 are cleared every frame).
  const std::vector<std::uint8_t> title = DataFile("zorbelin.sci");
  const std::vector<std::uint8_t> overlay = PageBytes(run, run.S().Pages().OverlayPage);
  EXPECT_TRUE(std::all_of(overlay.begin(), overlay.begin() + 54 * 320, [](std::uint8_t b) { return b == 0; }));
  EXPECT_TRUE(std::equal(overlay.begin() + 54 * 320, overlay.begin() + 63'999, title.begin() + 778 + 54 * 320));
}

TEST(Scenes, BumpLightKeepsTheTopRowsBlackButForTheBeatFlash) {
  if (!BuiltShowPresent()) GTEST_SKIP() << "the generated show folder is not built";
  ShowRun run(BuiltShowFolder());
  const std::vector<std::uint8_t> relief = DataFile("turbina.sci");
  int frames = 0, flashes = 0;
  run.OnFrame([&](const machine::VgaFrame& frame) {
    if (run.S().Scene() != 2) return;
    ++frames;
    // Rows 0 and 1 are black always (the height map's too); row 2 is black, or the height
    // map's row 2 while a flash is on the screen.
    EXPECT_TRUE(std::all_of(frame.pixels, frame.pixels + 640, [](std::uint8_t b) { return b == 0; }));
    const bool black = std::all_of(frame.pixels + 640, frame.pixels + 960, [](std::uint8_t b) { return b == 0; });
    const bool flash = std::equal(frame.pixels + 640, frame.pixels + 960, relief.begin() + 778 + 640);
    EXPECT_TRUE(black || flash) << "frame " << frame.number;
    if (flash && !black) ++flashes;
  });
  run.OnWatch(Steps({{InScene(1), JumpTo(7)}, {InScene(2), [](ShowRun&) {}}, {After(6 * kHalfSecond), PressEscape}}));
  const int code = run.Run();
  ExpectEndedWithVectorsBack(run, code);
  EXPECT_GT(frames, 150);
  EXPECT_GT(flashes, 0) << "no beat flash in three seconds of order 7";
}

TEST(Scenes, WarpFadesToBlackOneStepPerFrameFromOrderEleven) {
  if (!BuiltShowPresent()) GTEST_SKIP() << "the generated show folder is not built";
  ShowRun run(BuiltShowFolder());
  std::vector<int> brightest;  // the DAC's largest value in each frame of order 11 in scene 4
  run.OnFrame([&](const machine::VgaFrame& frame) {
    if (run.S().Scene() != 4 || run.S().Music().GetOrder() != 11) return;
    brightest.push_back(*std::max_element(frame.dac->begin(), frame.dac->end()));
  });
  run.OnWatch(Steps({{InScene(1), JumpTo(10)},
                     {InScene(4), [](ShowRun&) {}},
                     {After(kHalfSecond), JumpTo(11)},
                     {After(5 * kHalfSecond), PressEscape}}));
  const int code = run.Run();
  ExpectEndedWithVectorsBack(run, code);
  EXPECT_EQ(run.S().Scene(), 4);
  ASSERT_GT(brightest.size(), 70u);
  // From the picture's own palette (brightest 63) down one step in every frame of the loop:
  // a frame of the warp takes one or two refreshes, so a displayed value lasts one or two
  // refreshes, and none is skipped on the way to black.
  const auto black = std::find(brightest.begin(), brightest.end(), 0);
  ASSERT_NE(black, brightest.end()) << "the warp never faded to black";
  for (auto it = brightest.begin() + 1; it != black + 1; ++it) {
    const int step = *(it - 1) - *it;
    EXPECT_TRUE(step == 0 || step == 1) << "a step of " << step << " at frame " << (it - brightest.begin());
  }
  EXPECT_GE(brightest.front(), 62);
  EXPECT_LE(black - brightest.begin(), 2 * 63);
  EXPECT_TRUE(std::all_of(black, brightest.end(), [](int b) { return b == 0; })) << "the fade came back";
}

TEST(Scenes, SecondObjectPulsesColourFortyTwoAndLeavesTheBottomRow) {
  if (!BuiltShowPresent()) GTEST_SKIP() << "the generated show folder is not built";
  ShowRun run(BuiltShowFolder());
  int frames = 0, white = 0;
  std::vector<std::uint8_t> bottomRow;
  run.OnFrame([&](const machine::VgaFrame& frame) {
    if (run.S().Scene() != 8) return;
    const std::uint8_t* entry = frame.dac->data() + 42 * 3;
    const bool isWhite = entry[0] == 63 && entry[1] == 63 && entry[2] == 63;
    const bool isBlack = entry[0] == 0 && entry[1] == 0 && entry[2] == 0;
    EXPECT_TRUE(isWhite || isBlack) << "frame " << frame.number;
    white += isWhite;
    // Screen row 199 keeps what scene 7 left there.
    std::vector<std::uint8_t> row(frame.pixels + 199 * 320, frame.pixels + 64'000);
    if (frames++ == 0) bottomRow = row;
    EXPECT_EQ(row, bottomRow) << "frame " << frame.number;
  });
  // From scene 1 straight to order 20: scenes 2 to 7 each draw their one frame on the way.
  run.OnWatch(Steps({{InScene(1), JumpTo(20)}, {InScene(8), [](ShowRun&) {}}, {After(8 * kHalfSecond), PressEscape}}));
  const int code = run.Run();
  ExpectEndedWithVectorsBack(run, code);
  EXPECT_EQ(run.S().Scene(), 8);
  EXPECT_GT(frames, 200);
  EXPECT_GT(white, 0) << "no accent on channel 2 in four seconds of order 20";
  EXPECT_LT(white, frames / 2);
}

}  // namespace
}  // namespace demo
