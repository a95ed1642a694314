// The GF1's sound engine driven through its registers: output rate, stepping, loops,
// 16-bit addresses, pan, the volume law and ramps.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "tests/machine/gf1_fixture.h"

namespace machine {
namespace {

using testing::Gf1Bench;
using testing::kBase;

constexpr std::uint32_t At(std::uint32_t integer, std::uint32_t fraction = 0) { return integer << 9 | fraction; }

// --- Output rate ---

struct RateCase {
  int voices;  // as written to 0Eh
  unsigned rateHz;
};
class Gf1Rate : public ::testing::TestWithParam<RateCase> {};

TEST_P(Gf1Rate, FramesPerVirtualSecond) {
  Gf1Bench b;
  b.Start(GetParam().voices);
  EXPECT_EQ(b.Card().OutputRate(), GetParam().rateHz);
  b.Clear();
  b.RunFor(kSecond);
  b.RunFor(kSecond);
  // Two seconds of frames at the rate, give or take the frame under way at either end.
  EXPECT_NEAR(static_cast<double>(b.sink.Frames()), 2.0 * GetParam().rateHz, 1.0);
  EXPECT_EQ(b.sink.rates.back(), GetParam().rateHz);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Voices, Gf1Rate,
                         ::testing::Values(RateCase{14, 44'100},   // 617,400 / 14
                                           RateCase{16, 38'587},   // 617,400 / 16 = 38,587.5
                                           RateCase{28, 22'050},
                                           RateCase{32, 19'293},   // 19,293.75
                                           RateCase{8, 44'100}));  // fewer than 14 act as 14
// clang-format on

TEST(Gf1Rate, SoundTimelineKeepsTimeAcrossRateChanges) {
  Gf1Bench b;
  b.Start(32);
  b.RunFor(kSecond / 2);
  b.Start(14);
  b.RunFor(kSecond / 2);
  // The sink's last frame ends within one frame of now, however the rate changed.
  EXPECT_LE(b.m->Now() - b.sink.lastEnd, kSecond / 19'293);
  EXPECT_GE(b.m->Now(), b.sink.lastEnd);
}

TEST(Gf1Rate, AWriteLandsOnTheFrameOfItsTime) {
  Gf1Bench b;
  b.Card().CardMemory()[0] = 0x40;
  b.Card().CardMemory()[1] = 0x40;
  b.Start(14);
  b.Play(0, At(0), At(0x1000), At(0), 0x03, 0, 0xF000, 0);              // set up, stopped
  b.RunFor(12'345'678);                                                 // a time inside a frame
  const Nanoseconds writeTime = b.m->Now() + 2 * PortBus::kAccessTime;  // after its select
  b.Reg8(0x00, 0x00);
  b.RunFor(kMillisecond);
  // Frames wholly before the write are silent, the first frame after it sounds.
  const auto firstSounding = static_cast<std::size_t>(writeTime * 44'100 / kSecond);
  EXPECT_EQ(b.sink.Left(firstSounding - 1), 0);
  EXPECT_EQ(b.sink.Left(firstSounding), 8192);
}

// --- Pitch: a one-period sine at frequency control 194, 14 voices ---

TEST(Gf1Pitch, SineAtFrequencyControl194Plays261Hz) {
  Gf1Bench b;
  b.Start(14);
  // 32 samples of one sine period, plus the loop start copied past the end.
  for (int i = 0; i <= 32; ++i) {
    b.Card().CardMemory()[i] =
        static_cast<std::uint8_t>(std::lround(100 * std::sin(2 * std::numbers::pi * (i % 32) / 32)));
  }
  b.Play(0, At(0), At(32), At(0), 0x08, 194, 0xF000, 0);
  b.Clear();
  b.RunFor(4 * kSecond);

  // Rising zero crossings, placed between frames by linear interpolation.
  std::vector<double> crossings;
  for (std::size_t i = 1; i < b.sink.Frames(); ++i) {
    const double a = b.sink.Left(i - 1);
    const double c = b.sink.Left(i);
    if (a < 0 && c >= 0) crossings.push_back(static_cast<double>(i - 1) + a / (a - c));
  }
  ASSERT_GT(crossings.size(), 1000u);
  const double periodFrames = (crossings.back() - crossings.front()) / static_cast<double>(crossings.size() - 1);
  const double hz = 44'100.0 / periodFrames;
  EXPECT_NEAR(hz, 97.0 / 512 * 44'100 / 32, 261.09 * 0.0005);  // 261.09 Hz within 0.05 %
}

// --- Address stepping and boundaries, read back from the voice's registers ---

struct StepCase {
  const char* name;
  std::uint8_t control;   // voice control written at start
  std::uint32_t current;  // 20.9 start position
  std::uint16_t frequency;
  int frames;
  std::uint32_t expectCurrent;
  std::uint8_t expectControl;
};
class Gf1Step : public ::testing::TestWithParam<StepCase> {};

// Loop from 10 to 100; a step of 3.5 samples per frame is frequency control 3584.
TEST_P(Gf1Step, AddressAfterFrames) {
  const StepCase& c = GetParam();
  Gf1Bench b;
  b.Start(14);
  b.Play(0, At(10), At(100), c.current, c.control, c.frequency);
  b.RunFrames(static_cast<std::uint64_t>(c.frames));
  const Gf1::VoiceRegisters v = b.Card().Voice(0);
  EXPECT_EQ(v.current, c.expectCurrent) << c.name;
  EXPECT_EQ(v.control, c.expectControl) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Gf1Step,
    ::testing::Values(
        // 97/512 per frame (256 frames: 48.5 samples) whether bit 0 of the frequency control is set or not.
        StepCase{"fc C2h", 0x08, At(20), 0x00C2, 256, At(68, 256), 0x08},
        StepCase{"fc C3h", 0x08, At(20), 0x00C3, 256, At(68, 256), 0x08},
        // 90 + 3 x 3.5 = 100.5: half a sample past the end.
        StepCase{"forward loop overshoot", 0x08, At(90), 3584, 3, At(10, 256), 0x08},
        StepCase{"bidirectional overshoot", 0x18, At(90), 3584, 3, At(99, 256), 0x58},
        StepCase{"one-shot stops at end", 0x00, At(90), 3584, 3, At(100), 0x01},
        // 89.5 + 3 x 3.5 lands exactly on the end: the boundary is taken.
        StepCase{"exact end is the boundary", 0x08, At(89, 256), 3584, 3, At(10), 0x08},
        // Going down from 10.5: 7 is 3 below the start.
        StepCase{"forward loop going down", 0x48, At(10, 256), 3584, 1, At(97), 0x48},
        StepCase{"bidirectional turn at start", 0x58, At(10, 256), 3584, 1, At(13), 0x18},
        StepCase{"one-shot going down stops at start", 0x40, At(10, 256), 3584, 1, At(10), 0x41},
        // A stopped voice does not move.
        StepCase{"stopped", 0x03, At(50), 3584, 100, At(50), 0x03}),
    [](const auto& info) {
      std::string name = info.param.name;
      for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

TEST(Gf1Step, StepLongerThanTheLoopWrapsInsideIt) {
  Gf1Bench b;
  b.Start(14);
  // Loop of 4 samples, step of 63.5: lands 3.5 past the end -> start + 3.5 (mod 4).
  b.Play(0, At(100), At(104), At(100), 0x08, 0xFE00);
  b.RunFrames(1);
  EXPECT_EQ(b.Card().Voice(0).current, At(103, 256));
}

// --- What a voice outputs ---

TEST(Gf1Output, SixteenBitAddressesStayInTheirBank) {
  // Sample index 5FFFFh and 7FFFFh both read the word at byte 7FFFEh (bit 17 is dropped).
  for (std::uint32_t index : {0x5FFFFu, 0x7FFFFu}) {
    Gf1Bench probe;
    std::span<std::uint8_t> dram = probe.Card().CardMemory();
    dram[0x7FFFE] = 0x00;
    dram[0x7FFFF] = 0x40;  // 4000h = 16384
    probe.Start(14);
    probe.Play(0, At(0), At(0xFFFFF), At(index), 0x04, 0, 0xFFF0, 0);
    probe.Clear();
    probe.RunFrames(2);
    // 16384 x 2^15 x 511 / 2^24
    EXPECT_EQ(probe.sink.LastLeft(), 16352) << std::hex << index;
    EXPECT_EQ(probe.sink.LastRight(), 0) << std::hex << index;
  }
}

TEST(Gf1Output, InterpolatesWithTheByteAfterTheAddress) {
  Gf1Bench b;
  b.Card().CardMemory()[200] = 0x10;  // 4096
  b.Card().CardMemory()[201] = 0x30;  // 12288
  b.Start(14);
  // Halfway between: 8192, through full volume and full left.
  b.Play(0, At(0), At(1000), At(200, 256), 0x00, 0, 0xFFF0, 0);
  b.Clear();
  b.RunFrames(2);
  EXPECT_EQ(b.sink.LastLeft(), 8192 * 511 / 512);
}

struct PanCase {
  std::uint8_t pan;
  double left;  // gain relative to a full-side voice
  double right;
};
class Gf1Pan : public ::testing::TestWithParam<PanCase> {};

TEST_P(Gf1Pan, ConstantPowerLaw) {
  const PanCase& c = GetParam();
  const std::uint32_t address = 300;
  Gf1Bench b;
  b.Card().CardMemory()[address] = 0x40;
  b.Card().CardMemory()[address + 1] = 0x40;
  b.Start(14);
  b.Play(0, At(0), At(1000), At(address), 0x00, 0, 0xFFF0, c.pan);
  b.Clear();
  b.RunFrames(2);
  const double full = 16384.0 * 511 / 512;
  EXPECT_NEAR(b.sink.LastLeft(), full * c.left, 2.0) << int{c.pan};
  EXPECT_NEAR(b.sink.LastRight(), full * c.right, 2.0) << int{c.pan};
}

INSTANTIATE_TEST_SUITE_P(Positions, Gf1Pan,
                         ::testing::Values(PanCase{0, 1.0, 0.0},   // full left
                                           PanCase{15, 0.0, 1.0},  // full right
                                           // the centre keeps the power of a side
                                           PanCase{7, std::sqrt(8.0 / 15), std::sqrt(7.0 / 15)},
                                           PanCase{3, std::sqrt(12.0 / 15), std::sqrt(3.0 / 15)}));

TEST(Gf1Output, VolumeLawIsTwoToTheExponentTimes256PlusMantissa) {
  // A sample of 4000h at volume E=15/M=0 and E=14/M=128: 2^15 x 256 vs 2^14 x 384.
  struct Row {
    std::uint16_t volume;
    int expected;
  };
  for (const Row& row : {Row{0xF000, 8192}, Row{0xE800, 6144}, Row{0xD000, 2048}, Row{0x0000, 0}}) {
    Gf1Bench b;
    b.Card().CardMemory()[0x1000] = 0x00;
    b.Card().CardMemory()[0x1001] = 0x40;
    b.Start(14);
    b.Play(0, At(0), At(0x10000), At(0x800), 0x04, 0, row.volume, 0);
    b.Clear();
    b.RunFrames(2);
    EXPECT_EQ(b.sink.LastLeft(), row.expected) << std::hex << row.volume;
  }
}

TEST(Gf1Output, VoicesSumIntoAWideAccumulatorThatLeavesTheCardUnclipped) {
  Gf1Bench b;
  b.Card().CardMemory()[0] = 0x70;
  b.Card().CardMemory()[1] = 0x70;
  b.Start(14);
  for (int v = 0; v < 3; ++v) b.Play(v, At(0), At(0x1000), At(0), 0x00, 0, 0xFFF0, 0);
  b.Clear();
  b.RunFrames(2);
  EXPECT_EQ(b.sink.LastLeft(), 3 * 28'616);  // past 16 bits: the host clips, after its gain
}

TEST(Gf1Output, SilentUntilRunAndDacAndWhileLineOutIsOff) {
  Gf1Bench b;
  b.Card().CardMemory()[0] = 0x40;
  b.Card().CardMemory()[1] = 0x40;
  b.Start(14);
  b.Play(0, At(0), At(0x1000), At(0), 0x00, 0, 0xFFF0, 0);
  b.RunFrames(4);
  EXPECT_NE(b.sink.LastLeft(), 0);
  b.Reg8(0x4C, 0x01);  // DAC off
  b.RunFrames(4);
  EXPECT_EQ(b.sink.LastLeft(), 0);
  b.Reg8(0x4C, 0x03);
  b.m->OutByte(kBase, 0x0B);  // line output off
  b.RunFrames(4);
  EXPECT_EQ(b.sink.LastLeft(), 0);
  b.m->OutByte(kBase, 0x09);
  b.RunFrames(4);
  EXPECT_NE(b.sink.LastLeft(), 0);
}

TEST(Gf1Output, ResetStopsEveryVoice) {
  Gf1Bench b;
  b.Start(14);
  b.Play(5, At(0), At(1000), At(10), 0x08, 1024, 0xF000, 3);
  b.Reg8(0x4C, 0x00);
  const Gf1::VoiceRegisters v = b.Card().Voice(5);
  EXPECT_EQ(v.control & 0x03, 0x03);
  EXPECT_EQ(v.rampControl & 0x03, 0x03);
  EXPECT_EQ(v.volume, 0);
  EXPECT_EQ(v.pan, 7);
}

// --- Volume ramps ---

struct RampCase {
  const char* name;
  std::uint8_t rate;
  std::uint16_t volume;  // current volume word at start
  std::uint8_t start, end;
  std::uint8_t control;
  int frames;  // frames until the ramp stops
  std::uint16_t finalVolume;
};
class Gf1Ramp : public ::testing::TestWithParam<RampCase> {};

TEST_P(Gf1Ramp, TakesTheFramesItsRateSays) {
  const RampCase& c = GetParam();
  Gf1Bench b;
  b.Start(14);
  b.Voice(0);
  b.Reg8(0x0D, 0x03);
  b.Reg16(0x09, c.volume);
  b.Reg8(0x06, c.rate);
  b.Reg8(0x07, c.start);
  b.Reg8(0x08, c.end);
  b.Reg8(0x0D, c.control);
  b.RunFrames(static_cast<std::uint64_t>(c.frames - 1));
  EXPECT_EQ(b.Card().Voice(0).rampControl & 0x01, 0) << c.name << ": still ramping one frame early";
  b.RunFrames(1);
  const Gf1::VoiceRegisters v = b.Card().Voice(0);
  EXPECT_EQ(v.rampControl & 0x01, 0x01) << c.name;
  EXPECT_EQ(v.volume, c.finalVolume) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, Gf1Ramp,
                         ::testing::Values(
                             // 3Fh: 63 units every frame over 0..FF0h: ceil(4080 / 63) = 65 frames.
                             RampCase{"full range at 3Fh", 0x3F, 0x0000, 0x00, 0xFF, 0x00, 65, 0xFF00},
                             // 41h: 1 unit every 8 frames over 16 units.
                             RampCase{"one unit per 8 frames", 0x41, 0x8000, 0x80, 0x81, 0x00, 128, 0x8100},
                             // The player's 1Fh downwards from F000h to the 4000h floor: ceil(2816 / 31) = 91.
                             RampCase{"player ramp down", 0x1F, 0xF000, 0x40, 0xF0, 0x40, 91, 0x4000},
                             // C1h: 1 unit every 512 frames, 2 units.
                             RampCase{"slowest rate", 0xC1, 0x5000, 0x50, 0x52, 0x00, 32 * 512, 0x5200}),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

TEST(Gf1Ramp, BidirectionalLoopTurnsAtBothEnds) {
  Gf1Bench b;
  b.Start(14);
  b.Voice(0);
  b.Reg16(0x09, 0x8000);
  b.Reg8(0x06, 0x04);  // 4 units per frame
  b.Reg8(0x07, 0x80);
  b.Reg8(0x08, 0x81);  // 800h..810h: 16 units, 4 frames each way
  b.Reg8(0x0D, 0x18);
  b.RunFrames(4);
  EXPECT_EQ(b.Card().Voice(0).volume, 0x8100);
  EXPECT_EQ(b.Card().Voice(0).rampControl, 0x58);  // turned: going down
  b.RunFrames(4);
  EXPECT_EQ(b.Card().Voice(0).volume, 0x8000);
  EXPECT_EQ(b.Card().Voice(0).rampControl, 0x18);
}

TEST(Gf1Ramp, RampedVolumeIsWhatTheVoicePlays) {
  Gf1Bench b;
  b.Card().CardMemory()[0] = 0x40;
  b.Card().CardMemory()[1] = 0x40;
  b.Start(14);
  b.Play(0, At(0), At(0x1000), At(0), 0x00, 0, 0x4000, 0);
  b.Reg8(0x06, 0x3F);
  b.Reg8(0x07, 0x40);
  b.Reg8(0x08, 0xF0);
  b.Clear();
  b.Reg8(0x0D, 0x00);
  b.RunFrames(200);
  // Rising all the way to the steady F000h level: 16384 x 2^15 x 256 / 2^24.
  EXPECT_LT(b.sink.Left(0), 100);
  EXPECT_EQ(b.sink.LastLeft(), 8192);
  for (std::size_t i = 1; i < b.sink.Frames(); ++i) ASSERT_GE(b.sink.Left(i), b.sink.Left(i - 1)) << i;
}

}  // namespace
}  // namespace machine
