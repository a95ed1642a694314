// The card's lazy rendering: what is heard never depends on where the blocks between
// register accesses fall, accesses that do not touch the sound render nothing, and the mix
// of busy voices is the interpolation and gain law frame for frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <vector>

#include "tests/machine/gf1_fixture.h"

namespace machine {
namespace {

using testing::Gf1Bench;
using testing::kBase;

constexpr std::uint32_t At(std::uint32_t integer, std::uint32_t fraction = 0) { return integer << 9 | fraction; }

// Card memory 0..4095: a ramp of bytes that never repeats within a loop, so a frame that
// plays a wrong address shows.
void FillPattern(Gf1Bench& b) {
  std::span<std::uint8_t> dram = b.Card().CardMemory();
  for (std::uint32_t i = 0; i < 4096; ++i) dram[i] = static_cast<std::uint8_t>((i * 37 + (i >> 3)) & 0xFF);
}

struct BlockCase {
  const char* name;
  std::uint8_t control;   // voice control 00h
  std::uint32_t current;  // 20.9 start position
  std::uint16_t frequency;
  bool ramp;  // a slow ramp runs while the wave reaches its end
};

// Plays one voice for 600 frames, rendered in one block or in blocks of `every` frames
// (a voice register read renders up to its time).
constexpr std::size_t kBlockTestFrames = 600;
std::vector<std::int32_t> Render(const BlockCase& c, std::size_t every) {
  Gf1Bench b;
  FillPattern(b);
  b.Start(14);
  b.Play(0, At(100), At(400), c.current, 0x03, c.frequency, 0xE800, 4);
  if (c.ramp) {
    b.Reg8(0x06, 0x43);  // 3 units every 8 frames
    b.Reg8(0x07, 0x10);
    b.Reg8(0x08, 0xF0);
    b.Reg8(0x0D, 0x40);  // down
  }
  b.Reg8(0x00, c.control);
  b.Clear();
  const std::uint64_t first = b.Card().FramesRendered();
  for (std::size_t done = 0; done < kBlockTestFrames; done += every) {
    b.m->Time().AdvanceTo(b.Card().TimeOfFrameCount(first + done + every));
    b.Read8(0x80);
  }
  b.m->Time().AdvanceTo(b.Card().TimeOfFrameCount(first + kBlockTestFrames + 10));
  b.m->RenderSoundToNow();
  EXPECT_GE(b.sink.Frames(), kBlockTestFrames);
  b.sink.samples.resize(2 * kBlockTestFrames);
  return b.sink.samples;
}

void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.name; }

class Gf1Blocks : public ::testing::TestWithParam<BlockCase> {};

TEST_P(Gf1Blocks, SoundIsTheSameWhereverTheBlocksFall) {
  const std::vector<std::int32_t> whole = Render(GetParam(), kBlockTestFrames);
  ASSERT_GT(std::count_if(whole.begin(), whole.end(), [](std::int32_t s) { return s != 0; }), 100);
  for (std::size_t every : {1, 3, 8, 37}) EXPECT_EQ(Render(GetParam(), every), whole) << "blocks of " << every;
}

INSTANTIATE_TEST_SUITE_P(Voices, Gf1Blocks,
                         ::testing::Values(BlockCase{"OneShotUp", 0x00, At(300, 17), 1337, false},
                                           BlockCase{"OneShotDown", 0x40, At(250, 400), 901, false},
                                           BlockCase{"OneShotEndWhileRamping", 0x00, At(390), 700, true},
                                           BlockCase{"ForwardLoop", 0x08, At(120, 5), 2600, false},
                                           BlockCase{"BidirectionalLoop", 0x18, At(380, 300), 1999, true},
                                           BlockCase{"SixteenBitLoop", 0x0C, At(150), 613, false}),
                         [](const ::testing::TestParamInfo<BlockCase>& info) { return std::string(info.param.name); });

TEST(Gf1Blocks, OneShotVoiceIsSilentFromTheFrameAfterItsEnd) {
  Gf1Bench b;
  for (int i = 0; i < 64; ++i) b.Card().CardMemory()[i] = 0x40;  // the byte at the end too
  b.Start(14);
  b.Play(0, At(0), At(10), At(0), 0x00, 1024, 0xF000, 0);  // one sample a frame, no loop
  b.Clear();
  b.RunFrames(100);  // one block
  ASSERT_GE(b.sink.Frames(), 100u);
  // Frames 0..9 play addresses 0..9; the step of frame 9 reaches the end and stops the voice.
  for (std::size_t f = 0; f < 10; ++f) EXPECT_EQ(b.sink.Left(f), 8192) << f;
  for (std::size_t f = 10; f < 100; ++f) ASSERT_EQ(b.sink.Left(f), 0) << f;
  b.Voice(0);
  EXPECT_EQ(b.Read8(0x80) & 0x01, 0x01);
}

TEST(Gf1Lazy, TimerAndIrqAccessesRenderNothingAVoiceWriteRendersItsVoiceToNow) {
  Gf1Bench b;
  b.Start(14);
  b.Play(0, At(0), At(1000), At(0), 0x08, 1024);
  const std::uint64_t before = b.Card().FramesRendered();
  b.m->Time().AdvanceTo(b.m->Now() + kMillisecond);
  // What the tick handler does on every interrupt: status, timer acknowledge, 8Fh.
  b.m->InByte(kBase + 0x006);
  b.Reg8(0x45, 0x00);
  b.Reg8(0x45, 0x04);
  b.Reg8(0x46, 0xF6);
  b.Read8(0x8F);
  EXPECT_EQ(b.Card().FramesRendered(), before);
  b.Reg16(0x01, 512);
  // The voice written: every frame due by the write's time, and no more. The others, and
  // so the frames with every voice in them, wait for an access that needs them all.
  const std::uint64_t rendered = b.Card().VoiceFramesRendered(0);
  EXPECT_LE(b.Card().TimeOfFrameCount(rendered), b.m->Now());
  EXPECT_GT(b.Card().TimeOfFrameCount(rendered + 1), b.m->Now());
  EXPECT_GT(rendered, before + 40);  // 1 ms is 44 frames
  EXPECT_EQ(b.Card().FramesRendered(), before);
  b.Reg8(0x0E, 0xCD);  // the voice count: all of them, to now
  EXPECT_EQ(b.Card().FramesRendered(), rendered);
}

TEST(Gf1Lazy, WithAVoiceIrqArmedTheStatusReadSeesItAtItsFrame) {
  Gf1Bench b;
  b.Start(14);
  b.Play(0, At(0), At(10), At(0), 0x20, 1024);  // wave IRQ at its end, 10 frames on
  // 12 frames on: before the card's own 16-frame watch would have rendered.
  b.m->Time().AdvanceTo(b.Card().TimeOfFrameCount(b.Card().FramesRendered() + 12));
  EXPECT_EQ(b.m->InByte(kBase + 0x006) & Gf1::kStatusWave, Gf1::kStatusWave);
  EXPECT_EQ(b.Read8(0x8F), 0x20 | 0x40 | 0);  // voice 0, wave pending, no ramp
}

// While a voice runs with its wave IRQ enabled the card renders for its IRQs only when one
// can fall in the frames due. Voice 0 has the IRQ; voice 1 plays the same wave without it,
// and a program reads voice 1 back and polls the status every frame: each IRQ must show at
// the very read where voice 1 shows its boundary, and the mix must be the one the same
// accesses give with no IRQ enabled.
struct ArmedCase {
  const char* name;
  std::uint8_t control;  // voice control without the IRQ bit
  std::uint32_t start, end, current;
  std::uint16_t frequency;
  std::uint16_t laterFrequency;  // written to both voices 3,000 frames in (0: none)
};

void PrintTo(const ArmedCase& c, std::ostream* os) { *os << c.name; }

const ArmedCase kArmedCases[] = {
    {"8-bit forward loop", 0x08, At(1000), At(1500), At(1000), 1900, 0},
    {"8-bit running down", 0x48, At(2000), At(2300), At(2290), 777, 0},
    {"16-bit bidirectional", 0x1C, At(0x40100), At(0x40400), At(0x40100, 5), 1300, 0},
    {"one-shot end far off", 0x00, At(3000), At(8000), At(3000), 1024, 0},
    {"pitch raised mid-way", 0x08, At(1000), At(3000), At(1000), 300, 2600},
};

struct ArmedRun {
  std::vector<std::uint64_t> boundaries;  // reads where voice 1 had passed a boundary
  std::vector<std::uint64_t> irqs;        // reads where the status showed a wave IRQ
  std::vector<std::int32_t> samples;
};

constexpr std::uint64_t kArmedFrames = 9'000;  // past two flushes of the pending output
ArmedRun RenderArmed(const ArmedCase& c, bool irq) {
  Gf1Bench b;
  std::span<std::uint8_t> dram = b.Card().CardMemory();
  for (std::uint32_t i = 0; i < Gf1::kMemoryBytes; ++i) dram[i] = static_cast<std::uint8_t>((i * 73 + (i >> 5)) & 0xFF);
  b.Start(14);
  b.Play(2, At(50'000), At(60'000), At(50'000), 0x08, 1234, 0xD800, 8);  // a steady voice beside them
  b.Play(1, c.start, c.end, c.current, 0x03, c.frequency, 0xE000, 3);
  b.Play(0, c.start, c.end, c.current, 0x03, c.frequency, 0xE800, 12);
  // Both start at the beginning of one frame, so they reach each boundary together.
  b.m->Time().AdvanceTo(b.Card().TimeOfFrameCount(b.Card().FramesDueBy(b.m->Now()) + 1));
  b.Voice(1);
  b.Reg8(0x00, c.control);
  b.Voice(0);
  b.Reg8(0x00, static_cast<std::uint8_t>(c.control | (irq ? 0x20 : 0)));
  b.Clear();
  const auto position = [&b] {
    b.Voice(1);
    b.m->OutByte(kBase + 0x103, 0x8A);
    const std::uint32_t high = b.m->InWord(kBase + 0x104);
    b.m->OutByte(kBase + 0x103, 0x8B);
    return (high << 16 | b.m->InWord(kBase + 0x104)) & 0x1FFFFFFF;
  };
  ArmedRun run;
  const std::uint64_t first = b.Card().FramesRendered();
  std::uint32_t address = position();
  std::uint8_t control = b.Read8(0x80);
  for (std::uint64_t frame = 1; frame <= kArmedFrames; ++frame) {
    b.m->Time().AdvanceTo(b.Card().TimeOfFrameCount(first + frame));
    if (b.m->InByte(kBase + 0x006) & Gf1::kStatusWave) {
      run.irqs.push_back(frame);
      b.Read8(0x8F);
    }
    const std::uint32_t now = position();
    const std::uint8_t nowControl = b.Read8(0x80);
    const bool down = control & 0x40;
    const bool turned = (nowControl ^ control) & 0x41;  // turned round or stopped
    if (turned || (down ? now > address : now < address)) run.boundaries.push_back(frame);
    address = now;
    control = nowControl;
    if (frame == 3'000 && c.laterFrequency != 0) {
      for (int v : {0, 1}) {
        b.Voice(v);
        b.Reg16(0x01, c.laterFrequency);
      }
    }
  }
  b.m->RenderSoundToNow();
  run.samples = b.sink.samples;
  return run;
}

class Gf1ArmedIrq : public ::testing::TestWithParam<ArmedCase> {};

TEST_P(Gf1ArmedIrq, EachIrqShowsWithItsBoundaryAndTheMixStaysTheSame) {
  const ArmedRun armed = RenderArmed(GetParam(), true);
  ASSERT_FALSE(armed.boundaries.empty()) << "the wave reaches a boundary";
  EXPECT_EQ(armed.irqs, armed.boundaries);
  const ArmedRun plain = RenderArmed(GetParam(), false);
  EXPECT_TRUE(plain.irqs.empty());
  EXPECT_EQ(plain.boundaries, armed.boundaries);
  ASSERT_EQ(armed.samples.size(), plain.samples.size());
  ASSERT_GE(armed.samples.size(), 2 * kArmedFrames);
  EXPECT_TRUE(armed.samples == plain.samples);
}

INSTANTIATE_TEST_SUITE_P(Voices, Gf1ArmedIrq, ::testing::ValuesIn(kArmedCases));

// --- The mix against the law, frame for frame ---

// One voice of the reference: a forward loop over [start, end).
struct LawVoice {
  std::uint32_t start, end, current;  // 20.9
  std::uint16_t frequency;
  std::uint16_t volume;  // register 09h
  std::uint8_t pan;
  bool sixteen;
};

std::int64_t LawSample(std::span<const std::uint8_t> dram, const LawVoice& v, std::int64_t address) {
  const auto index = static_cast<std::uint32_t>(address >> 9);
  const auto at = [&](std::uint32_t i) -> std::int64_t {
    if (!v.sixteen) return static_cast<std::int8_t>(dram[i & 0xFFFFF]) * 256;
    const std::uint32_t byte = (i & 0xC0000) | ((i & 0x1FFFF) << 1);
    return static_cast<std::int16_t>(dram[byte] | dram[byte + 1] << 8);
  };
  const std::int64_t a = at(index);
  const std::int64_t b = at(index + 1);
  return a + (((b - a) * (address & 511)) >> 9);
}

// gain = 2^E x (256 + M); side = gain x round(sqrt(share) x 2^15) / 2^15; out = s x side / 2^24,
// each division rounded down.
std::int64_t LawShare(std::int64_t sample, std::uint16_t volume, double share) {
  const int v12 = volume >> 4;
  const std::int64_t gain = std::int64_t{256 + (v12 & 0xFF)} << (v12 >> 8);
  const std::int64_t side = (gain * std::lround(std::sqrt(share) * 32768)) >> 15;
  return (sample * side) >> 24;
}

TEST(Gf1Law, BusyVoicesMixAsTheLawSaysFrameForFrame) {
  Gf1Bench b;
  std::span<std::uint8_t> dram = b.Card().CardMemory();
  std::uint32_t seed = 12345;
  for (std::uint32_t i = 0; i < Gf1::kMemoryBytes; ++i) {
    seed = seed * 1103515245 + 12345;
    dram[i] = static_cast<std::uint8_t>(seed >> 16);
  }
  std::vector<LawVoice> voices = {
      {At(1000), At(1733), At(1200, 77), 194, 0xE800, 7, false},          // 97/512 a frame
      {At(5000), At(5301), At(5000), 1024, 0xF3F0, 0, false},             // one sample a frame
      {At(9000), At(9999), At(9500, 511), 3001, 0xFFF0, 15, false},       // near three a frame
      {At(20000), At(20023), At(20010), 811, 0xC100, 3, false},           // short loop
      {At(0x40100), At(0x40900), At(0x40400, 3), 700, 0xEA00, 11, true},  // 16-bit
      // 16-bit across the top of its 128 K-sample block: index 5FFFFh's neighbour is the
      // block's first word
      {At(0x5FFC0), At(0x60040), At(0x5FFF0, 100), 2900, 0xE000, 9, true},
  };
  b.Start(14);
  for (std::size_t i = 0; i < voices.size(); ++i) {
    const LawVoice& v = voices[i];
    b.Play(static_cast<int>(i), v.start, v.end, v.current, static_cast<std::uint8_t>(0x08 | (v.sixteen ? 0x04 : 0)),
           v.frequency, v.volume, v.pan);
  }
  b.Clear();
  // The voices started a few frames apart: the law starts from where each one is now.
  for (std::size_t i = 0; i < voices.size(); ++i) voices[i].current = b.Card().Voice(static_cast<int>(i)).current;
  constexpr std::size_t kFrames = 5000;
  b.RunFrames(kFrames);
  ASSERT_GE(b.sink.Frames(), kFrames);

  std::vector<std::int64_t> left(kFrames), right(kFrames);
  for (LawVoice v : voices) {
    std::int64_t address = v.current;
    const std::int64_t step = v.frequency >> 1;
    for (std::size_t f = 0; f < kFrames; ++f) {
      const std::int64_t s = LawSample(dram, v, address);
      left[f] += LawShare(s, v.volume, (15.0 - v.pan) / 15.0);
      right[f] += LawShare(s, v.volume, v.pan / 15.0);
      address += step;
      if (address >= v.end) address = v.start + (address - v.end) % (v.end - v.start);
    }
  }
  // Loud enough that the sum goes past 16 bits now and then: the card hands it on whole.
  const auto beyond = [](std::int64_t x) { return x < -32768 || x > 32767; };
  EXPECT_GT(std::count_if(left.begin(), left.end(), beyond) + std::count_if(right.begin(), right.end(), beyond), 50);
  for (std::size_t f = 0; f < kFrames; ++f) {
    ASSERT_EQ(b.sink.Left(f), left[f]) << "frame " << f;
    ASSERT_EQ(b.sink.Right(f), right[f]) << "frame " << f;
  }
}

}  // namespace
}  // namespace machine
