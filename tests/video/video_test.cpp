// The video services: mode set and its register adjustment, the retrace wait, and the dword
// clears and copies with the counts the show uses.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "video/video.h"

namespace video {
namespace {

using machine::FarPointer;
using machine::Machine;

std::unique_ptr<Machine> MakeMachine() {
  machine::MachineOptions options;
  options.ultrasnd = "";
  return std::make_unique<Machine>(options);
}

constexpr FarPointer kPage{0x0000, 0x2000};  // an off-screen page at 20000h

// Fills `bytes` from `p` with 1, 2, 3, ... (mod 251, so no byte is 0).
void Pattern(Machine& m, FarPointer p, std::uint32_t bytes) {
  for (std::uint32_t i = 0; i < bytes; ++i) m.Mem().Write8(p.ToLinear() + i, static_cast<std::uint8_t>(i % 251 + 1));
}

// Offsets in [0, length) of the screen that hold a non-zero byte.
std::vector<std::uint32_t> NonZeroScreenBytes(Machine& m, std::uint32_t length = 64000) {
  std::vector<std::uint32_t> out;
  for (std::uint32_t i = 0; i < length; ++i)
    if (m.Mem().Read8(0xA0000 + i) != 0) out.push_back(i);
  return out;
}

TEST(SetVideoMode, Mode13hWithTheMemoryMapAndStartAddressAdjusted) {
  auto m = MakeMachine();
  m->Mem().Write8(0xA0000 + 500, 9);
  SetVideoMode(*m, 0x13);
  EXPECT_TRUE(m->Video().InGraphicsMode());
  EXPECT_TRUE(NonZeroScreenBytes(*m).empty()) << "all pixels 0";
  EXPECT_EQ(m->Video().GraphicsRegister(6) & 0xFC, 0) << "bits 2-7 clear";
  EXPECT_EQ(m->Video().GraphicsRegister(6) & 0x03, 0x01) << "bits 0-1 kept";
  EXPECT_EQ(m->Video().CrtcRegister(0x0C), 0);
}

TEST(CallVideoBios, TextMode3IsThePlainBiosCall) {
  auto m = MakeMachine();
  SetVideoMode(*m, 0x13);
  CallVideoBios(*m, 0x0003);
  EXPECT_FALSE(m->Video().InGraphicsMode());
  EXPECT_EQ(m->Video().GraphicsRegister(6), 0x0E) << "text mode's own map, no adjustment";
}

TEST(WaitRetrace, TwoCallsReturnOneRefreshApart) {
  auto m = MakeMachine();
  m->Time().AdvanceTo(5 * machine::kMillisecond);
  WaitRetrace(*m);
  const machine::Nanoseconds first = m->Now();
  EXPECT_TRUE(m->Video().InRetrace());
  EXPECT_LT(first - machine::Vga::RetraceStartTime(1), 2 * machine::kMicrosecond);
  // Called again at once, inside the retrace, it waits for the next one.
  WaitRetrace(*m);
  const machine::Nanoseconds second = m->Now();
  EXPECT_NEAR(static_cast<double>(second - first), 1e9 / 70.086, 2000.0);
  EXPECT_LT(second - machine::Vga::RetraceStartTime(2), 2 * machine::kMicrosecond);
}

TEST(WaitRetrace, SeventyRetracesTakeAVirtualSecond) {
  auto m = MakeMachine();
  const std::uint64_t before = m->Ports().AccessCount();
  WaitRetrace(*m);
  const machine::Nanoseconds start = m->Now();
  for (int i = 0; i < 70; ++i) WaitRetrace(*m);
  EXPECT_NEAR(static_cast<double>(m->Now() - start), 70 * 1e9 / 70.086, 140'000.0);
  // The polls jump: a handful of port reads per wait, not thousands.
  EXPECT_LT(m->Ports().AccessCount() - before, 71u * 8);
}

TEST(ZeroDwords, Count240ClearsExactlyRows0To2) {
  auto m = MakeMachine();
  Pattern(*m, kScreenPage, 64000);
  ZeroDwords(*m, kScreenPage, 240);
  const auto nonZero = NonZeroScreenBytes(*m);
  ASSERT_FALSE(nonZero.empty());
  EXPECT_EQ(nonZero.front(), 960u);
  EXPECT_EQ(nonZero.size(), 64000u - 960u);
}

TEST(ZeroDwords, CountZeroTouchesNothingAndCostsNothing) {
  auto m = MakeMachine();
  m->Processor().DisableInterrupts();
  Pattern(*m, kScreenPage, 64);
  const machine::Nanoseconds before = m->Now();
  ZeroDwords(*m, kScreenPage, 0);
  CopyDwords(*m, kPage, kScreenPage, 0);
  CopyDwordsAt(*m, 0x2000, 0, 0xA000, 0, 0);
  EXPECT_EQ(NonZeroScreenBytes(*m, 64).size(), 64u);
  EXPECT_EQ(m->Now(), before);
}

TEST(CopyDwordsAt, Rows3To199WithAdvancedOffsets) {
  auto m = MakeMachine();
  Pattern(*m, kPage, 64000);
  CopyDwordsAt(*m, kPage.segment, static_cast<std::uint16_t>(kPage.offset + 960), kScreenSegment, 960, 15760);
  const auto nonZero = NonZeroScreenBytes(*m);
  ASSERT_EQ(nonZero.size(), 64000u - 960u);
  EXPECT_EQ(nonZero.front(), 960u);
  for (std::uint32_t i : {960u, 12345u, 63999u}) {
    EXPECT_EQ(m->Mem().Read8(0xA0000 + i), m->Mem().Read8(kPage.ToLinear() + i)) << i;
  }
}

TEST(CopyDwords, WholePageToTheScreenChargesTheLocalBus) {
  auto m = MakeMachine();
  m->Processor().DisableInterrupts();
  Pattern(*m, kPage, 64000);
  const machine::Nanoseconds before = m->Now();
  CopyDwords(*m, kPage, kScreenPage, 16000);
  const machine::Nanoseconds took = m->Now() - before;
  EXPECT_EQ(took, static_cast<machine::Nanoseconds>(64000 * m->Costs().Of(machine::CostKind::kVideoByte)));
  EXPECT_EQ(0, std::memcmp(m->Mem().Pointer(0xA0000), m->Mem().Pointer(kPage.ToLinear()), 64000));
}

TEST(CopyDwords, OffsetsWrapInsideTheSegment) {
  auto m = MakeMachine();
  // Four dwords from offset FFF8h: two at the segment's end, two at its start.
  const FarPointer source{0xFFF8, 0x3000};
  for (std::uint16_t i = 0; i < 16; ++i) {
    m->Mem().Write8(machine::Linear(0x3000, static_cast<std::uint16_t>(0xFFF8 + i)), static_cast<std::uint8_t>(i + 1));
  }
  CopyDwords(*m, source, kPage, 4);
  for (std::uint32_t i = 0; i < 16; ++i) EXPECT_EQ(m->Mem().Read8(kPage.ToLinear() + i), i + 1) << i;
  // The wrapped half came from 3000:0000, not from 40000h.
  EXPECT_EQ(m->Mem().Read8(0x40000), 0);
}

TEST(CopyDwords, OverlapUpwardRepeatsTheFirstDwordsAsStringMovesDo) {
  auto m = MakeMachine();
  for (std::uint8_t i = 0; i < 8; ++i) m->Mem().Write8(kPage.ToLinear() + i, static_cast<std::uint8_t>(i + 1));
  CopyDwords(*m, kPage, kPage + 4, 3);
  const std::vector<int> expected{1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4};
  std::vector<int> got;
  for (std::uint32_t i = 0; i < 16; ++i) got.push_back(m->Mem().Read8(kPage.ToLinear() + i));
  EXPECT_EQ(got, expected);
}

}  // namespace
}  // namespace video
