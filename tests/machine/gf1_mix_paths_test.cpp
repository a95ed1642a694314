// The card's mixing paths: the SSE2 and AVX2 kernels give the scalar loops' samples exactly,
// over voice set-ups that reach every branch of the kernels (8- and 16-bit data, slow and
// fast pitches on both sides of the AVX2 kernels' two samples a frame, loops both ways,
// one-shot ends, ramps, pans, and runs at the top of memory and of a 16-bit block).
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

#include "tests/machine/gf1_fixture.h"

namespace machine {
namespace {

using testing::Gf1Bench;

constexpr std::uint32_t At(std::uint32_t integer, std::uint32_t fraction = 0) { return integer << 9 | fraction; }

struct VoiceSetup {
  const char* name;
  std::uint8_t control;               // 00h: 04h 16-bit, 08h loop, 10h bidirectional, 40h running down
  std::uint32_t start, end, current;  // 20.9
  std::uint16_t frequency;            // 2 x the step in 1/512 sample
  std::uint16_t volume = 0xE000;
  std::uint8_t pan = 7;
  std::uint8_t rampRate = 0;  // 0: no ramp
  bool rampDown = false;
};

void PrintTo(const VoiceSetup& s, std::ostream* os) { *os << s.name; }

const VoiceSetup kSetups[] = {
    {"8-bit slow loop", 0x08, At(1000), At(1733), At(1200, 77), 194},
    {"8-bit at two samples a frame", 0x08, At(1000), At(9000), At(1003, 300), 2048, 0xE800, 3},
    {"8-bit just past two samples a frame", 0x08, At(1000), At(9000), At(1003, 300), 2050, 0xE800, 12},
    {"8-bit fast", 0x08, At(1000), At(29000), At(1500, 1), 6001, 0xF000, 15},
    {"8-bit bidirectional", 0x18, At(2000), At(2400), At(2390, 3), 900, 0xE400, 0},
    {"8-bit running down", 0x58, At(2000), At(5000), At(4990), 333, 0xE400, 9},
    {"8-bit one-shot end held by a ramp", 0x00, At(3000), At(3500), At(3000), 1400, 0xE000, 5, 0x45, true},
    {"8-bit across the top of memory", 0x08, At(0xFFE00), At(0xFFFFF), At(0xFFF00, 9), 777, 0xE000, 11},
    {"8-bit with a fast ramp", 0x08, At(1000), At(1733), At(1200), 512, 0xC000, 2, 0x07},
    {"8-bit at frequency 0", 0x08, At(1000), At(1733), At(1222, 100), 0},
    {"16-bit slow loop", 0x0C, At(0x40100), At(0x40900), At(0x40400, 3), 700},
    {"16-bit at two samples a frame", 0x0C, At(0x40100), At(0x48000), At(0x40101, 17), 2048, 0xE800, 14},
    {"16-bit just past two samples a frame", 0x0C, At(0x40100), At(0x48000), At(0x40101, 17), 2050, 0xE800, 1},
    {"16-bit bidirectional", 0x1C, At(0x41000), At(0x41300), At(0x412F0), 1990, 0xEC00, 4},
    {"16-bit across the top of its block", 0x0C, At(0x5FFC0), At(0x60040), At(0x5FFF0, 100), 2900, 0xE000, 9},
    {"16-bit at the top of memory", 0x0C, At(0xFFE00), At(0xFFFFF), At(0xFFF80, 400), 1000, 0xE000, 6},
    {"16-bit with a slow ramp up", 0x0C, At(0x80000), At(0x84000), At(0x80010), 411, 0x9000, 13, 0x83},
};

// Renders 4,000 frames of the set-up (with a second, steady voice beside it) on `path`.
std::vector<std::int32_t> Render(const VoiceSetup& s, Gf1::MixPath path) {
  Gf1Bench b;
  b.Card().SetMixPath(path);
  std::span<std::uint8_t> dram = b.Card().CardMemory();
  std::uint32_t seed = 987654321;
  for (std::uint32_t i = 0; i < Gf1::kMemoryBytes; ++i) {
    seed = seed * 1103515245 + 12345;
    dram[i] = static_cast<std::uint8_t>(seed >> 16);
  }
  b.Start(14);
  b.Play(0, s.start, s.end, s.current, s.control, s.frequency, s.volume, s.pan);
  if (s.rampRate != 0) {
    b.Reg8(0x06, s.rampRate);
    b.Reg8(0x07, 0x40);
    b.Reg8(0x08, 0xF0);
    b.Reg8(0x0D, s.rampDown ? 0x40 : 0x00);
  }
  b.Play(1, At(50'000), At(60'000), At(50'000), 0x08, 1234, 0xD800, 10);
  b.Clear();
  b.RunFrames(4'000);
  return b.sink.samples;
}

class Gf1MixPaths : public ::testing::TestWithParam<VoiceSetup> {};

TEST_P(Gf1MixPaths, EveryPathGivesTheScalarSamples) {
  const std::vector<std::int32_t> reference = Render(GetParam(), Gf1::MixPath::kScalar);
  ASSERT_GE(reference.size(), 2u * 4'000);
  long sounding = 0;
  for (std::int32_t s : reference) sounding += s != 0;
  ASSERT_GT(sounding, 4'000) << "the set-up sounds";
  for (const Gf1::MixPath path : {Gf1::MixPath::kSse2, Gf1::MixPath::kAvx2}) {
    if (path > Gf1::BestMixPath()) {
      std::printf("  (this processor has no %s path)\n", path == Gf1::MixPath::kAvx2 ? "AVX2" : "SSE2");
      continue;
    }
    const std::vector<std::int32_t> samples = Render(GetParam(), path);
    ASSERT_EQ(samples.size(), reference.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
      ASSERT_EQ(samples[i], reference[i])
          << (path == Gf1::MixPath::kAvx2 ? "AVX2" : "SSE2") << ", frame " << i / 2 << (i % 2 ? " right" : " left");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Setups, Gf1MixPaths, ::testing::ValuesIn(kSetups));

TEST(Gf1MixPaths, ACardStartsOnTheBestPathAndTakesNoneItCannotRun) {
  Gf1Bench b;
  EXPECT_EQ(b.Card().GetMixPath(), Gf1::BestMixPath());
  b.Card().SetMixPath(Gf1::MixPath::kScalar);
  EXPECT_EQ(b.Card().GetMixPath(), Gf1::MixPath::kScalar);
  b.Card().SetMixPath(Gf1::MixPath::kAvx2);
  EXPECT_EQ(b.Card().GetMixPath(), Gf1::BestMixPath());
}

}  // namespace
}  // namespace machine
