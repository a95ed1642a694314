// The GF1 card around its sound engine: timers and their interrupts through the latches and
// the 8259, the IRQ source register, card memory by ports and by DMA, and no card at all.
#include <gtest/gtest.h>

#include "tests/machine/gf1_fixture.h"

namespace machine {
namespace {

using testing::Gf1Bench;
using testing::kBase;

constexpr std::uint32_t At(std::uint32_t integer) { return integer << 9; }

// --- Timers ---

// The player's acknowledge sequence on IRQ 11 (vector 73h): status, 45h off and on, EOIs.
struct TimerHandler {
  Gf1Bench& b;
  int timer1 = 0;
  int other = 0;
  explicit TimerHandler(Gf1Bench& bench) : b(bench) {
    Machine& m = *b.m;
    m.Processor().SetVector(0x73, m.Processor().RegisterHandler("test timer", [this] {
      Machine& mm = *b.m;
      if (mm.InByte(kBase + 6) & Gf1::kStatusTimer1) {
        ++timer1;
        b.Reg8(0x45, 0x00);
        b.Reg8(0x45, 0x04);
      } else {
        ++other;
      }
      mm.OutByte(0xA0, 0x20);
      mm.OutByte(0x20, 0x20);
    }));
    m.OutByte(0xA1, static_cast<std::uint8_t>(m.InByte(0xA1) & ~0x08));  // unmask IRQ 11
  }
};

TEST(Gf1Timer, CountF6hGives1250InterruptsPerSecondOnTheLatchedLine) {
  Gf1Bench b;
  b.Start(14);
  TimerHandler handler(b);
  b.Reg8(0x46, 0xF6);
  b.Reg8(0x45, 0x04);
  b.m->OutByte(kBase + 8, 0x04);
  b.m->OutByte(kBase + 9, 0x01);
  b.RunFor(kSecond);
  EXPECT_EQ(handler.timer1, 1250);
  EXPECT_EQ(handler.other, 0);
  EXPECT_EQ(b.Card().IrqLine(), 11);
}

struct PeriodCase {
  int timer;  // 1 or 2
  std::uint8_t count;
  Nanoseconds period;
};
class Gf1TimerPeriod : public ::testing::TestWithParam<PeriodCase> {};

TEST_P(Gf1TimerPeriod, OverflowsEvery256MinusCountSteps) {
  const PeriodCase& c = GetParam();
  Gf1Bench b;
  b.Start(14);
  b.Reg8(c.timer == 1 ? 0x46 : 0x47, c.count);
  b.Reg8(0x45, c.timer == 1 ? 0x04 : 0x08);
  b.m->OutByte(kBase + 8, 0x04);
  b.m->OutByte(kBase + 9, c.timer == 1 ? 0x01 : 0x02);
  const std::uint64_t before = b.Card().IrqsRaised();
  b.RunFor(100 * c.period);
  EXPECT_EQ(b.Card().IrqsRaised() - before, 100u);
  EXPECT_TRUE(b.Card().IrqStatus() & (c.timer == 1 ? Gf1::kStatusTimer1 : Gf1::kStatusTimer2));
}

INSTANTIATE_TEST_SUITE_P(Counts, Gf1TimerPeriod,
                         ::testing::Values(PeriodCase{1, 0xFF, 80 * kMicrosecond},
                                           PeriodCase{1, 0x00, 20'480 * kMicrosecond},
                                           PeriodCase{1, 0xF6, 800 * kMicrosecond},
                                           PeriodCase{2, 0xFF, 320 * kMicrosecond},
                                           PeriodCase{2, 0xF6, 3'200 * kMicrosecond}));

TEST(Gf1Timer, NoInterruptWithoutLatchesOrEnableButTheCauseShows) {
  Gf1Bench b;
  b.Start(14);
  b.m->OutByte(kBase, 0x01);  // latches off
  b.Reg8(0x46, 0xF6);
  b.Reg8(0x45, 0x04);
  b.m->OutByte(kBase + 8, 0x04);
  b.m->OutByte(kBase + 9, 0x01);
  b.RunFor(10 * kMillisecond);
  EXPECT_EQ(b.Card().IrqsRaised(), 0u);
  EXPECT_EQ(b.m->InByte(kBase + 6) & Gf1::kStatusTimer1, Gf1::kStatusTimer1);
  b.Reg8(0x45, 0x00);  // the acknowledge clears the cause
  EXPECT_EQ(b.m->InByte(kBase + 6) & Gf1::kStatusTimer1, 0);
  b.RunFor(10 * kMillisecond);  // and with the enable off it stays clear
  EXPECT_EQ(b.m->InByte(kBase + 6) & Gf1::kStatusTimer1, 0);
  // The AdLib-style status at base+8 still shows timer 1 expired; bit 7 of 04h clears it.
  EXPECT_EQ(b.m->InByte(kBase + 8), 0xC0);
  b.m->OutByte(kBase + 9, 0x80);
  EXPECT_EQ(b.m->InByte(kBase + 8), 0x00);
}

TEST(Gf1Timer, ResetRemovesRunningTimers) {
  Gf1Bench b;
  b.Start(14);
  b.Reg8(0x46, 0xF6);
  b.Reg8(0x45, 0x04);
  b.m->OutByte(kBase + 8, 0x04);
  b.m->OutByte(kBase + 9, 0x01);
  b.Reg8(0x4C, 0x00);
  b.Reg8(0x4C, 0x07);
  b.RunFor(10 * kMillisecond);
  EXPECT_EQ(b.Card().IrqsRaised(), 0u);
}

TEST(Gf1Timer, PollingTheStatusJumpsToTheExpiry) {
  Gf1Bench b;
  b.Start(14);
  b.Reg8(0x46, 0x00);  // 20.48 ms
  b.Reg8(0x45, 0x04);
  b.m->OutByte(kBase + 8, 0x04);
  b.m->OutByte(kBase + 9, 0x01);
  const Nanoseconds started = b.m->Now();
  int reads = 0;
  while (!(b.m->InByte(kBase + 6) & Gf1::kStatusTimer1)) ASSERT_LT(++reads, 10);
  EXPECT_GE(b.m->Now(), started + 20'480 * kMicrosecond);
  EXPECT_LE(b.m->Now(), started + 20'480 * kMicrosecond + 3 * PortBus::kAccessTime);
}

// --- Voice IRQs and register 8Fh ---

TEST(Gf1IrqSource, OneVoicePerReadThenNone) {
  Gf1Bench b;
  b.Start(14);
  // Voices 3 and 5 reach their end with the wave IRQ enabled; voice 5 also ends a ramp.
  b.Play(3, At(0), At(10), At(9), 0x20, 1024);
  b.Play(5, At(0), At(10), At(9), 0x20, 1024);
  b.Reg8(0x06, 0x3F);
  b.Reg8(0x07, 0xEF);
  b.Reg8(0x08, 0xFF);
  b.Reg8(0x0D, 0x60);  // ramp down with IRQ: F00h to EF0h in one step
  b.RunFrames(8);
  EXPECT_EQ(b.Card().IrqStatus() & (Gf1::kStatusWave | Gf1::kStatusRamp), Gf1::kStatusWave | Gf1::kStatusRamp);
  EXPECT_GE(b.Card().IrqsRaised(), 2u);
  EXPECT_EQ(b.Read8(0x8F), 0x20 | 0x40 | 3);  // wave pending (bit 7 = 0), no ramp (bit 6 = 1)
  EXPECT_EQ(b.Read8(0x8F), 0x20 | 5);         // both pending
  EXPECT_EQ(b.Read8(0x8F) & 0xC0, 0xC0);      // none left
  EXPECT_EQ(b.Card().IrqStatus() & (Gf1::kStatusWave | Gf1::kStatusRamp), 0);
  b.Voice(3);
  EXPECT_EQ(b.Read8(0x80), 0x21);  // stopped at its end, pending bit cleared
}

TEST(Gf1IrqSource, VoiceIrqsNeedTheMasterEnable) {
  Gf1Bench b;
  b.Start(14);
  b.Reg8(0x4C, 0x03);  // run and DAC, interrupts off
  b.Play(0, At(0), At(10), At(9), 0x20, 1024);
  b.RunFrames(4);
  EXPECT_EQ(b.Card().IrqsRaised(), 0u);
  EXPECT_EQ(b.Card().IrqStatus() & Gf1::kStatusWave, Gf1::kStatusWave);
}

// --- Card memory by ports ---

TEST(Gf1Memory, PortWritesThroughTheMemoryAddressRegisters) {
  Gf1Bench b;
  b.Start(14);
  const std::uint32_t address = 0xABCDE;
  for (std::uint32_t i = 0; i < 4; ++i) {
    b.Reg16(0x43, static_cast<std::uint16_t>(address + i));
    b.Reg8(0x44, static_cast<std::uint8_t>((address + i) >> 16));
    b.m->OutByte(kBase + 0x107, static_cast<std::uint8_t>(0x10 + i));
  }
  for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(b.Card().PeekMemory(address + i), 0x10 + i);
  b.Reg16(0x43, static_cast<std::uint16_t>(address + 2));
  EXPECT_EQ(b.m->InByte(kBase + 0x107), 0x12);
  EXPECT_EQ(b.Card().PeekMemory(address + 4), 0x00);
}

// --- DMA: the 8237 channel and the card's side as the upload programs them ---

struct DmaCase {
  const char* name;
  int channel;
  std::uint8_t dmaLatch;
  std::uint32_t cardAddress;
  std::uint32_t bytes;
  std::uint8_t control;  // 41h
};
class Gf1Dma : public ::testing::TestWithParam<DmaCase> {};

TEST_P(Gf1Dma, BlockLandsInCardMemoryAndShowsTerminalCount) {
  const DmaCase& c = GetParam();
  Gf1Bench b;
  b.Start(14, c.dmaLatch);
  ASSERT_EQ(b.Card().DmaChannel(), c.channel);
  Machine& m = *b.m;
  for (std::uint32_t i = 0; i < c.bytes; ++i) m.Mem().Write8(0x90000 + i, static_cast<std::uint8_t>(i * 7 + 3));

  const bool wide = c.channel >= 4;
  const int d = c.channel & 3;
  const std::uint16_t maskPort = wide ? 0xD4 : 0x0A;
  const std::uint16_t addressPort = wide ? 0xC0 + 4 * d : 2 * d;
  const std::uint16_t pagePort =
      std::array<std::uint16_t, 8>{0x87, 0x83, 0x81, 0x82, 0x8F, 0x8B, 0x89, 0x8A}[c.channel];
  m.OutByte(maskPort, static_cast<std::uint8_t>(4 | d));
  m.OutByte(wide ? 0xD8 : 0x0C, 0);
  m.OutByte(wide ? 0xD6 : 0x0B, static_cast<std::uint8_t>(0x48 + d));
  const std::uint16_t start = wide ? 0x8000 : 0x0000;  // 90000h, in words on a 16-bit channel
  m.OutByte(addressPort, static_cast<std::uint8_t>(start));
  m.OutByte(addressPort, static_cast<std::uint8_t>(start >> 8));
  const std::uint32_t count = (wide ? c.bytes / 2 : c.bytes) - 1;
  m.OutByte(static_cast<std::uint16_t>(addressPort + (wide ? 2 : 1)), static_cast<std::uint8_t>(count));
  m.OutByte(static_cast<std::uint16_t>(addressPort + (wide ? 2 : 1)), static_cast<std::uint8_t>(count >> 8));
  m.OutByte(pagePort, 0x09);
  m.OutByte(maskPort, static_cast<std::uint8_t>(d));
  const std::uint32_t a = c.cardAddress;
  b.Reg16(0x42, static_cast<std::uint16_t>(wide ? ((a & 0xC0000) + (a & 0x3FFFF) / 2) / 16 : a / 16));
  b.Reg8(0x41, c.control);

  const std::uint8_t status = m.InByte(wide ? 0xD0 : 0x08);
  EXPECT_TRUE(status & (1u << d)) << c.name;
  EXPECT_FALSE(m.InByte(wide ? 0xD0 : 0x08) & (1u << d)) << c.name << ": reading cleared it";
  for (std::uint32_t i = 0; i < c.bytes; ++i) {
    std::uint8_t expected = static_cast<std::uint8_t>(i * 7 + 3);
    if ((c.control & 0x80) && (!(c.control & 0x40) || (i & 1))) expected ^= 0x80;
    ASSERT_EQ(b.Card().PeekMemory(a + i), expected) << c.name << " byte " << i;
  }
  EXPECT_EQ(b.Card().PeekMemory(a + c.bytes), 0) << c.name << ": nothing past the block";
  EXPECT_TRUE(b.Card().IrqStatus() & Gf1::kStatusDmaTc) << c.name;
  EXPECT_EQ(b.Read8(0x41) & 0x40, 0x40) << c.name << ": TC pending";
  EXPECT_EQ(b.Read8(0x41) & 0x40, 0x00) << c.name << ": acknowledged by the read";
  EXPECT_FALSE(b.Card().IrqStatus() & Gf1::kStatusDmaTc) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Channels, Gf1Dma,
                         ::testing::Values(DmaCase{"channel 1", 1, 0x01, 0x02000, 1000, 0x21},
                                           DmaCase{"channel 3 inverting", 3, 0x02, 0x40020, 64, 0xA1},
                                           DmaCase{"priming transfer", 1, 0x01, 0x00000, 2, 0x21},
                                           // 16-bit channel: register 42h in words within the bank.
                                           DmaCase{"channel 5", 5, 0x03, 0x41000, 4096, 0x25},
                                           DmaCase{"channel 7 16-bit data inverting", 7, 0x05, 0xC0100, 512, 0xE5}));

TEST(Gf1Dma, WaitsForTheChannelToBeUnmasked) {
  Gf1Bench b;
  b.Start(14);
  Machine& m = *b.m;
  m.Mem().Write8(0x90000, 0x5A);
  m.Mem().Write8(0x90001, 0xA5);
  m.OutByte(0x0A, 0x05);  // mask channel 1
  m.OutByte(0x0C, 0);
  m.OutByte(0x0B, 0x49);
  m.OutByte(0x02, 0x00);
  m.OutByte(0x02, 0x00);
  m.OutByte(0x03, 0x01);
  m.OutByte(0x03, 0x00);
  m.OutByte(0x83, 0x09);
  b.Reg16(0x42, 0x0010);
  b.Reg8(0x41, 0x21);
  EXPECT_EQ(b.Card().PeekMemory(0x100), 0x00);
  m.OutByte(0x0A, 0x01);  // unmask: the card's request is served
  EXPECT_EQ(b.Card().PeekMemory(0x100), 0x5A);
  EXPECT_EQ(b.Card().PeekMemory(0x101), 0xA5);
}

// Deliberate: a DMA channel the latch cannot name (no code for it) is never requested, so
// the transfer never starts and no terminal count shows; a program polling for it waits on.
TEST(Gf1Dma, UnlatchedChannelNeverCompletes) {
  Gf1Bench b;
  b.Start(14, 0x00);
  Machine& m = *b.m;
  m.Mem().Write8(0x90000, 0x77);
  m.OutByte(0x0B, 0x49);
  m.OutByte(0x0C, 0);
  m.OutByte(0x03, 0x00);
  m.OutByte(0x03, 0x00);
  m.OutByte(0x83, 0x09);
  m.OutByte(0x0A, 0x01);
  b.Reg16(0x42, 0x0000);
  b.Reg8(0x41, 0x21);
  b.RunFor(10 * kMillisecond);
  EXPECT_EQ(b.Card().DmaChannel(), 0);
  EXPECT_EQ(m.InByte(0x08) & 0x02, 0);
  EXPECT_EQ(b.Card().PeekMemory(0), 0x00);
}

// --- No card ---

TEST(Gf1Absent, MachineWithoutCardSendsSilenceAt44100Hz) {
  MachineOptions options;
  options.ultrasnd = "";
  Machine m(options);
  EXPECT_EQ(m.Card(), nullptr);
  testing::CaptureSink sink;
  m.SetSoundSink(&sink);
  m.Time().AdvanceTo(m.Now() + kSecond);
  m.RenderSoundToNow();
  m.Time().AdvanceTo(m.Now() + kSecond / 2);
  m.RenderSoundToNow();
  EXPECT_NEAR(static_cast<double>(sink.Frames()), 1.5 * 44'100, 1.0);
  EXPECT_EQ(sink.rates.back(), 44'100u);
  for (std::int32_t s : sink.samples) ASSERT_EQ(s, 0);
}

TEST(Gf1Absent, BaseZeroMapsNoPort) {
  MachineOptions options;
  options.ultrasnd = "";
  Machine m(options);
  PortDevice* dmaController = m.Ports().DeviceAt(0x00);
  Gf1 card(m.Time(), m.Ports(), m.Pic(), m.Dma(), m.Mem(), 0);
  for (std::uint16_t port : {0x00, 0x06, 0x08, 0x09, 0x0B, 0x0F})
    EXPECT_EQ(m.Ports().DeviceAt(port), dmaController) << port;
  for (std::uint16_t port = 0x102; port <= 0x107; ++port) EXPECT_EQ(m.Ports().DeviceAt(port), nullptr) << port;
}

}  // namespace
}  // namespace machine
