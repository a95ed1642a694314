// The VGA: the DAC's index/data protocol, the retrace signal and its rate, the frame hand-off
// at retrace start, and the clock's jump over a tight poll of Input Status 1.
#include <gtest/gtest.h>

#include <vector>

#include "tests/machine/fixture.h"

namespace machine {
namespace {

using testing::MakeMachine;

TEST(VgaDac, WriteIndexThenThreeBytesPerEntryWithAutoIncrement) {
  auto m = MakeMachine();
  m->OutByte(0x3C8, 10);
  const std::uint8_t bytes[] = {1, 2, 3, 4, 5, 6, 63, 64, 255};
  for (std::uint8_t b : bytes) m->OutByte(0x3C9, b);
  const auto& dac = m->Video().Dac();
  struct Row {
    int entry;
    std::uint8_t r, g, b;
  };
  // Entry 12 shows that the DAC keeps only the low 6 bits of each value.
  for (const Row& row : {Row{10, 1, 2, 3}, Row{11, 4, 5, 6}, Row{12, 63, 0, 63}}) {
    EXPECT_EQ(dac[row.entry * 3 + 0], row.r) << row.entry;
    EXPECT_EQ(dac[row.entry * 3 + 1], row.g) << row.entry;
    EXPECT_EQ(dac[row.entry * 3 + 2], row.b) << row.entry;
  }
  EXPECT_EQ(m->InByte(0x3C8), 13);  // the next entry to be written
}

TEST(VgaDac, WritingPastEntry255WrapsToEntry0) {
  auto m = MakeMachine();
  m->OutByte(0x3C8, 255);
  for (std::uint8_t b : {7, 8, 9, 10}) m->OutByte(0x3C9, b);
  EXPECT_EQ(m->Video().Dac()[765], 7);
  EXPECT_EQ(m->Video().Dac()[767], 9);
  EXPECT_EQ(m->Video().Dac()[0], 10);
}

TEST(VgaDac, ReadBackThroughTheReadIndex) {
  auto m = MakeMachine();
  m->OutByte(0x3C8, 200);
  for (std::uint8_t b : {11, 22, 33, 44, 55, 60}) m->OutByte(0x3C9, b);
  m->OutByte(0x3C7, 200);
  std::vector<int> read;
  for (int i = 0; i < 6; ++i) read.push_back(m->InByte(0x3C9));
  EXPECT_EQ(read, (std::vector<int>{11, 22, 33, 44, 55, 60}));
}

TEST(VgaMode, SetMode13ClearsTheScreenAndLoadsTheModeTables) {
  auto m = MakeMachine();
  m->Mem().Write8(Vga::kScreenLinear + 1234, 99);
  m->BiosServices().VideoService(0x0013);
  EXPECT_TRUE(m->Video().InGraphicsMode());
  EXPECT_EQ(m->Mem().Read8(Vga::kScreenLinear + 1234), 0);
  EXPECT_EQ(m->Video().GraphicsRegister(6), 0x05);  // graphics, A0000h-AFFFFh
  // The BIOS's default palette: entry 15 bright white, entry 31 the last grey.
  EXPECT_EQ(m->Video().Dac()[15 * 3], 63);
  EXPECT_EQ(m->Video().Dac()[31 * 3 + 2], 63);
  m->BiosServices().VideoService(0x0003);
  EXPECT_FALSE(m->Video().InGraphicsMode());
  EXPECT_EQ(m->Mem().Read16(0xB8000), 0x0720);  // blank cell, grey on black
}

TEST(VgaRetrace, RefreshRateAndRetraceLength) {
  auto m = MakeMachine();
  // 25.175 MHz / (800 x 449) = 70.0863 Hz.
  EXPECT_EQ(Vga::RetraceStartTime(70'086), 999'995'678'252);  // 70,086 refreshes in 999.996 s
  const Nanoseconds start = Vga::RetraceStartTime(5);
  m->Time().AdvanceTo(start - 1);
  EXPECT_FALSE(m->Video().InRetrace());
  m->Time().AdvanceTo(start);
  EXPECT_TRUE(m->Video().InRetrace());
  m->Time().AdvanceTo(start + Vga::kRetraceLength - 1);
  EXPECT_TRUE(m->Video().InRetrace());
  m->Time().AdvanceTo(start + Vga::kRetraceLength);
  EXPECT_FALSE(m->Video().InRetrace());
  EXPECT_EQ(m->Video().NextRetraceStart(start), Vga::RetraceStartTime(6));
}

TEST(VgaRetrace, InputStatus1Bit3FollowsTheRetrace) {
  auto m = MakeMachine();
  m->Time().AdvanceTo(Vga::RetraceStartTime(3) + 10 * kMicrosecond);
  EXPECT_EQ(m->InByte(0x3DA) & 0x08, 0x08);
  m->Time().AdvanceTo(Vga::RetraceStartTime(3) + 100 * kMicrosecond);
  EXPECT_EQ(m->InByte(0x3DA) & 0x08, 0);
}

TEST(VgaFrames, HandedOverAtEachRetraceStartInGraphicsModeOnly) {
  auto m = MakeMachine();
  std::vector<VgaFrame> frames;
  std::vector<std::uint8_t> firstPixels;
  m->Video().SetFrameSink([&](const VgaFrame& f) {
    frames.push_back(f);
    firstPixels.push_back(f.pixels[0]);
  });
  m->Time().AdvanceTo(1 * kSecond);
  EXPECT_TRUE(frames.empty()) << "text mode gives no frames";
  m->BiosServices().VideoService(0x0013);
  const Nanoseconds graphicsFrom = m->Now();
  m->Mem().Write8(Vga::kScreenLinear, 7);
  m->Time().AdvanceTo(graphicsFrom + 1 * kSecond);
  ASSERT_EQ(frames.size(), 70u);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(frames[i].number, i);
    EXPECT_EQ(frames[i].time, m->Video().NextRetraceStart(i == 0 ? graphicsFrom : frames[i - 1].time));
  }
  EXPECT_EQ(firstPixels.front(), 7);
  EXPECT_EQ(m->Video().FramesDisplayed(), 70u);
}

struct PollCase {
  const char* what;
  Nanoseconds start;   // where the poll begins
  bool level;          // the bit 3 value it waits for
  Nanoseconds change;  // when bit 3 takes that value
};

// A tight poll of 3DAh takes a few host reads, and ends where a poll stepping 1 us per read
// would have: on the first read at or after the change.
TEST(VgaPolling, ATightPollJumpsToTheChangeOnTheReadGrid) {
  const Nanoseconds retrace1 = Vga::RetraceStartTime(1);
  const Nanoseconds retrace2 = Vga::RetraceStartTime(2);
  const PollCase cases[] = {
      {"wait for the retrace", 3 * kMillisecond + 300, true, retrace1},
      {"wait for its end", retrace2 + 5 * kMicrosecond + 70, false, retrace2 + Vga::kRetraceLength},
  };
  for (const PollCase& c : cases) {
    auto m = MakeMachine();
    m->Time().AdvanceTo(c.start);
    const std::uint64_t accessesBefore = m->Ports().AccessCount();
    while (((m->InByte(0x3DA) & 0x08) != 0) != c.level) {
    }
    const Nanoseconds reads = (c.change - c.start + kMicrosecond - 1) / kMicrosecond;
    EXPECT_EQ(m->Now(), c.start + reads * kMicrosecond) << c.what;
    EXPECT_LE(m->Ports().AccessCount() - accessesBefore, 2u) << c.what;
  }
}

TEST(VgaPolling, ReadsOfOtherPortsBetweenPollsStepTheClock) {
  auto m = MakeMachine();
  m->Time().AdvanceTo(3 * kMillisecond);
  while (!(m->InByte(0x3DA) & 0x08)) m->InByte(0x80);
  // Two accesses of 1 us per turn: the loop sees the retrace within 2 us of its start.
  EXPECT_GE(m->Now(), Vga::RetraceStartTime(1));
  EXPECT_LT(m->Now(), Vga::RetraceStartTime(1) + 2 * kMicrosecond);
  EXPECT_GT(m->Ports().AccessCount(), 10'000u);
}

}  // namespace
}  // namespace machine
