// The show's ends: the module failures, a missing or short data file, Escape from the
// console phase and in the middle of the show; and the noise page start-up leaves.
#include <gtest/gtest.h>

#include <fstream>

#include "demo/show_files.h"
#include "tests/demo/show_fixture.h"

namespace demo {
namespace {

using testing::BuiltShowFolder;
using testing::BuiltShowPresent;
using testing::ScratchFolder;
using testing::ShowRun;

// The progress words, then the line break the next mode set's clear of the screen gives.
const std::string kProgressLine = "eat mem/calc/init sound/load module/start sonz\n";
const std::string kBannerEnd = std::string(kCreditBanner) + "\n\n";

void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The first 1,084 bytes of an XM file whose version word is below the first one the player
// reads.
std::vector<std::uint8_t> OldXmHeader() {
  std::vector<std::uint8_t> bytes(1084, 0);
  const std::string id = "Extended Module: ";
  std::copy(id.begin(), id.end(), bytes.begin());
  bytes[37] = 0x1A;
  bytes[58] = 0x01;  // version 0101h
  bytes[59] = 0x01;
  return bytes;
}

void ExpectVectorsAsFound(ShowRun& run) {
  for (int v : {0x08, 0x09}) {
    EXPECT_EQ(run.M().Processor().GetVector(static_cast<std::uint8_t>(v)), run.VectorBefore(v))
        << "vector " << v << " leads to "
        << run.M().Processor().HandlerName(run.M().Processor().GetVector(static_cast<std::uint8_t>(v)));
  }
}

// After the end, the card stays quiet: nothing is heard a tenth of a second on.
void ExpectSilenceAfterEnd(ShowRun& run) {
  const machine::Nanoseconds end = run.M().Now();
  run.M().Time().AdvanceTo(end + 100 * machine::kMillisecond);
  run.M().RenderSoundToNow();
  EXPECT_EQ(run.Sound().PeakAfter(end + 20 * machine::kMillisecond), 0);
}

TEST(ShowEnds, ModuleFailuresPrintTheirMessageInTextModeAndExitOne) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> module;  // empty: no module file at all
    std::uint8_t result;
    const char* message;
  };
  std::vector<std::uint8_t> cutS3m(1084, 0);
  std::copy_n("SCRM", 4, cutS3m.begin() + 44);
  cutS3m.resize(500);
  const Case cases[] = {
      {"no module file", {}, 1, "File not found"},
      {"an S3M cut inside its header", cutS3m, 2, "File read error"},
      {"no known signature", std::vector<std::uint8_t>(2000, 0x55), 4, "Unknown module format"},
      {"an XM older than 1.02", OldXmHeader(), 5, "Unknown module version"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    if (!c.module.empty()) WriteFile(folder.Path() / "zorbel2.s3m", c.module);
    ShowRun run(folder.Path());
    EXPECT_EQ(run.Run(), kModuleFailureExitCode);
    EXPECT_EQ(run.S().ModuleLoadResult(), c.result);
    EXPECT_EQ(run.Console(), kProgressLine + c.message + "\n");
    EXPECT_FALSE(run.EnteredGraphics());
    EXPECT_EQ(run.M().Video().Mode(), 0x03);
    EXPECT_EQ(run.S().Phase(), ShowPhase::kEnded);
    ExpectVectorsAsFound(run);
    EXPECT_FALSE(run.S().Hooks().TimerHooked);
  }
}

TEST(ShowStartUp, NoisePageHoldsEveryValueButTwoHundredFiftyFiveAndFollowsTheSeed) {
  // The module failure path gives the heap back but leaves its bytes, so the noise is
  // there to read after the program has ended.
  auto noiseOf = [](std::uint32_t seed) {
    ScratchFolder folder;
    ShowRun run(folder.Path(), seed);
    run.Run();
    const std::uint8_t* page = run.M().Mem().Pointer(run.S().Pages().NoisePage.ToLinear());
    return std::vector<std::uint8_t>(page, page + 64'000);
  };
  const std::vector<std::uint8_t> first = noiseOf(7);
  std::array<int, 256> counts{};
  for (std::uint8_t b : first) ++counts[b];
  EXPECT_EQ(counts[255], 0);
  for (int v = 0; v < 255; ++v) EXPECT_GT(counts[v], 150) << "value " << v;  // about 251 each
  EXPECT_EQ(noiseOf(7), first);
  EXPECT_NE(noiseOf(8), first);
}

TEST(ShowEnds, MissingOrShortDataFileIsTheRunTimeErrorWithDevicesPutBack) {
  if (!BuiltShowPresent()) GTEST_SKIP() << "the generated show folder is not built";
  enum class Data { kNoFolder, kEmptyFolder, kShortPalette };
  struct Case {
    const char* name;
    Data data;
    int code;
    const char* report;
  };
  const Case cases[] = {
      {"no data folder", Data::kNoFolder, 3, "Runtime error 3 at "},  // DOS: path not found
      {"no first palette", Data::kEmptyFolder, 2, "Runtime error 2 at "},
      {"a first palette of 100 bytes", Data::kShortPalette, 100, "Runtime error 100 at "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    std::filesystem::copy_file(BuiltShowFolder() / "zorbel2.s3m", folder.Path() / "zorbel2.s3m");
    if (c.data == Data::kEmptyFolder) std::filesystem::create_directories(folder.Path() / "data");
    if (c.data == Data::kShortPalette)
      WriteFile(folder.Path() / "data" / "data1.pal", std::vector<std::uint8_t>(100, 1));
    ShowRun run(folder.Path());
    EXPECT_EQ(run.Run(), c.code);
    // The music was loaded and the graphics mode set before the first data read.
    EXPECT_TRUE(run.EnteredGraphics());
    const std::string console = run.Console();
    EXPECT_EQ(console.rfind(kProgressLine + c.report, 0), 0u) << console;
    EXPECT_NE(console.find("data1.pal"), std::string::npos) << console;
    EXPECT_EQ(run.M().Video().Mode(), 0x03);
    ExpectVectorsAsFound(run);
    ExpectSilenceAfterEnd(run);
  }
}

TEST(ShowEnds, EscapeHeldFromTheConsolePhaseEndsAtTheFirstFrameOfSceneOne) {
  if (!BuiltShowPresent()) GTEST_SKIP() << "the generated show folder is not built";
  ScratchFolder empty;
  ShowRun reference(empty.Path());
  reference.Run();
  const std::uint8_t* fresh = reference.M().Mem().Pointer(reference.S().Pages().NoisePage.ToLinear());
  // Pressed and never released (as closing the window does): before the show has the
  // keyboard, where only the keyboard's repeats tell the show's handler, or once it has it.
  for (const bool beforeTheHook : {true, false}) {
    SCOPED_TRACE(beforeTheHook ? "pressed before the keyboard hook" : "pressed after the first word");
    ShowRun run(BuiltShowFolder());
    if (beforeTheHook) run.PressEscape();
    run.OnWatch([&](ShowRun& r) {
      if (beforeTheHook || r.Console().find("eat mem") == std::string::npos) return true;
      r.PressEscape();
      return false;
    });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(run.Console(), kProgressLine + kBannerEnd);
    EXPECT_TRUE(run.EnteredGraphics());
    EXPECT_EQ(run.S().Scene(), 1);
    // Scene 1's first frame ended at its first CheckEscape: the noise is as start-up left it.
    const std::uint8_t* noise = run.M().Mem().Pointer(run.S().Pages().NoisePage.ToLinear());
    EXPECT_TRUE(std::equal(noise, noise + 64'000, fresh));
    ExpectVectorsAsFound(run);
  }
}

TEST(ShowEnds, EscapeTappedInTheConsolePhaseIsIgnoredAndHeldInTheShowEndsIt) {
  if (!BuiltShowPresent()) GTEST_SKIP() << "the generated show folder is not built";
  ShowRun run(BuiltShowFolder());
  enum { kTap, kRelease, kHoldInShow, kDone } step = kTap;
  machine::Nanoseconds pressedAt = 0;
  std::uint8_t cardVector = 0;
  run.OnWatch([&](ShowRun& r) {
    switch (step) {
      case kTap:
        if (r.Console().find("eat mem") != std::string::npos) r.PressEscape(), step = kRelease;
        return true;
      case kRelease:
        if (r.Console().find("/load module") != std::string::npos) r.ReleaseEscape(), step = kHoldInShow;
        return true;
      case kHoldInShow:
        // Into the music: order 1 of scene 1, with the card's timer and SpinTick installed.
        if (r.S().Phase() != ShowPhase::kShow || r.S().Music().GetOrder() < 1) return true;
        EXPECT_TRUE(r.S().Hooks().TimerHooked);
        EXPECT_EQ(r.M().Processor().HandlerName(r.M().Processor().GetVector(8)), "SpinTick");
        cardVector = static_cast<std::uint8_t>(0x70 + 11 - 8);  // IRQ 11 of the default card
        EXPECT_NE(r.M().Processor().GetVector(cardVector), r.VectorBefore(cardVector));
        r.PressEscape();
        pressedAt = r.M().Now();
        step = kDone;
        return false;
      default:
        return false;
    }
  });
  EXPECT_EQ(run.Run(), 0);
  EXPECT_EQ(step, kDone);
  EXPECT_EQ(run.Console(), kProgressLine + kBannerEnd);
  EXPECT_EQ(run.S().Scene(), 1);
  // At the next CheckEscape: within a frame of scene 1 (a retrace and the drawing).
  EXPECT_LT(run.M().Now() - pressedAt, 40 * machine::kMillisecond);
  EXPECT_GT(run.Sound().PeakAfter(0), 0);
  ExpectVectorsAsFound(run);
  EXPECT_EQ(run.M().Processor().GetVector(cardVector), run.VectorBefore(cardVector));
  EXPECT_EQ(run.M().Video().Mode(), 0x03);
  ExpectSilenceAfterEnd(run);
}

}  // namespace
}  // namespace demo
