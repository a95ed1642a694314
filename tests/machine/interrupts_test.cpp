// Interrupt delivery: the 8259's masks, in-service and priority, the CPU's flag, and handlers
// running at their exact virtual times inside main-flow work.
#include <gtest/gtest.h>

#include <vector>

#include "tests/machine/fixture.h"

namespace machine {
namespace {

using testing::MakeMachine;

struct Recorder {
  std::vector<std::pair<int, Nanoseconds>> calls;  // (line, time)
};

// A handler for `line` that records itself and, if `eoi`, acknowledges the 8259(s).
FarPointer RecordingHandler(Machine& m, Recorder& r, int line, bool eoi) {
  return m.Processor().RegisterHandler("test irq", [&m, &r, line, eoi] {
    r.calls.emplace_back(line, m.Now());
    if (!eoi) return;
    if (line >= 8) m.OutByte(0xA0, 0x20);
    m.OutByte(0x20, 0x20);
  });
}

TEST(Interrupts, MaskedLineIsHeldBackAndDeliveredOnUnmask) {
  auto m = MakeMachine();
  Recorder r;
  m->Processor().SetVector(0x08, RecordingHandler(*m, r, 0, true));
  m->OutByte(0x21, m->InByte(0x21) | 0x01);
  m->Time().AdvanceTo(1 * kSecond);
  EXPECT_TRUE(r.calls.empty());
  // The edges were latched while masked; unmasking lets one interrupt through at once.
  m->OutByte(0x21, m->InByte(0x21) & ~0x01);
  ASSERT_EQ(r.calls.size(), 1u);
  EXPECT_EQ(r.calls[0].second + kMicrosecond, m->Now());  // the handler's EOI took 1 us
}

TEST(Interrupts, MissingEoiHoldsTheLineAndLowerOnesBack) {
  auto m = MakeMachine();
  Recorder r;
  m->Processor().SetVector(0x08, RecordingHandler(*m, r, 0, false));
  m->Processor().SetVector(0x09, RecordingHandler(*m, r, 1, true));
  m->Time().AdvanceTo(1 * kSecond);
  m->Keyboard().PressKey(0x1E);
  m->Time().AdvanceTo(2 * kSecond);
  ASSERT_EQ(r.calls.size(), 1u);  // the first IRQ 0 only: it stays in service
  EXPECT_EQ(m->Pic().MasterInService(), 0x01);
  // The EOI from the main flow lets the pending requests in, IRQ 0 before IRQ 1.
  m->OutByte(0x20, 0x20);
  ASSERT_EQ(r.calls.size(), 2u);
  EXPECT_EQ(r.calls[1].first, 0);
  m->OutByte(0x20, 0x20);
  ASSERT_EQ(r.calls.size(), 3u);
  EXPECT_EQ(r.calls[2].first, 1);
}

TEST(Interrupts, FlagClearHoldsInterruptsUntilSti) {
  auto m = MakeMachine();
  Recorder r;
  m->Processor().SetVector(0x08, RecordingHandler(*m, r, 0, true));
  m->Processor().DisableInterrupts();
  m->ChargeNanoseconds(200 * kMillisecond);
  EXPECT_TRUE(r.calls.empty());
  m->Processor().EnableInterrupts();
  ASSERT_EQ(r.calls.size(), 1u);  // several edges, one latched request
}

TEST(Interrupts, HandlersRunAtTheirTimesInsideChargedWork) {
  auto m = MakeMachine();
  Recorder r;
  m->Processor().SetVector(0x08, RecordingHandler(*m, r, 0, true));
  const Nanoseconds period = m->Pit().Period();
  m->ChargeNanoseconds(3 * period + period / 2);
  ASSERT_EQ(r.calls.size(), 3u);
  for (std::int64_t k = 1; k <= 3; ++k) {
    // The k-th period ends at k x 65536 / 1,193,182 s, rounded down to the nanosecond.
    EXPECT_EQ(r.calls[k - 1].second, k * 65536 * kSecond / Pit8254::kInputHz);
  }
  // Work charged while handlers ran is lengthened by their time (one EOI of 1 us each).
  EXPECT_EQ(m->Now(), 3 * period + period / 2 + 3 * kMicrosecond);
}

TEST(Interrupts, SlaveLineNeedsEoiOnBothControllers) {
  for (const bool slaveEoi : {true, false}) {
    auto m = MakeMachine();
    int calls = 0;
    m->Processor().SetVector(0x73, m->Processor().RegisterHandler("irq 11", [&] {
      ++calls;
      if (slaveEoi) m->OutByte(0xA0, 0x20);
      m->OutByte(0x20, 0x20);
    }));
    m->OutByte(0xA1, m->InByte(0xA1) & ~0x08);  // unmask IRQ 11
    for (int i = 0; i < 2; ++i) {
      m->Pic().RaiseIrq(11);
      m->DeliverInterrupts();
    }
    EXPECT_EQ(calls, slaveEoi ? 2 : 1) << "slave EOI " << slaveEoi;
    EXPECT_EQ(m->Pic().SlaveInService(), slaveEoi ? 0 : 0x08);
    EXPECT_EQ(m->Pic().MasterInService(), 0);
  }
}

TEST(Interrupts, HigherPriorityNestsWhenAHandlerEnablesInterrupts) {
  auto m = MakeMachine();
  std::vector<int> order;
  const FarPointer keyboard = m->Processor().RegisterHandler("slow irq 1", [&] {
    order.push_back(1);
    m->InByte(0x60);
    m->Processor().EnableInterrupts();
    m->ChargeNanoseconds(m->Pit().Period());  // long enough for an IRQ 0 to come in
    order.push_back(-1);
    m->OutByte(0x20, 0x20);
  });
  m->Processor().SetVector(0x09, keyboard);
  m->Processor().SetVector(0x08, m->Processor().RegisterHandler("irq 0", [&] {
    order.push_back(0);
    m->OutByte(0x20, 0x20);
  }));
  m->Keyboard().PressKey(0x1E);
  m->ChargeNanoseconds(kMicrosecond);
  EXPECT_EQ(order, (std::vector<int>{1, 0, -1}));
}

}  // namespace
}  // namespace machine
