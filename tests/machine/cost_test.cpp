// The cost table: every kind has a cost, the default machine's page copy and per-pixel
// effects land where a 486DX2-66 with a local-bus VGA put them, and the speed setting scales.
#include <gtest/gtest.h>

#include "tests/machine/fixture.h"

namespace machine {
namespace {

Nanoseconds Cost(Machine& m, std::initializer_list<std::pair<CostKind, std::uint64_t>> work) {
  const Nanoseconds start = m.Now();
  for (const auto& [kind, units] : work) m.Charge(kind, units);
  return m.Now() - start;
}

TEST(CostTable, EveryKindCostsSomething) {
  const CostTable table = CostTable::Default486Dx2();
  for (std::size_t k = 0; k < static_cast<std::size_t>(CostKind::kCount); ++k) {
    EXPECT_GT(table.nanosecondsPerUnit[k], 0.0) << "cost kind " << k << " has no default";
  }
}

TEST(CostTable, PageCopyToTheScreenTakesOneToTwoMilliseconds) {
  auto m = testing::MakeMachine();
  m->Processor().DisableInterrupts();
  const Nanoseconds copy = Cost(*m, {{CostKind::kVideoByte, 64000}});
  EXPECT_GE(copy, 1 * kMillisecond);
  EXPECT_LE(copy, 2 * kMillisecond);
}

// Frame budgets of the unthrottled scenes (the work each frame charges, with interrupts off
// so only the table counts): each must come out at 20 to 70 frames per second.
TEST(CostTable, UnthrottledSceneFramesRunAt20To70PerSecond) {
  struct Scene {
    const char* name;
    std::initializer_list<std::pair<CostKind, std::uint64_t>> work;
  };
  const Scene scenes[] = {
      // Bump light over the page, rows 3-199 to the screen, the light page cleared.
      {"bump light", {{CostKind::kPixelTable, 64000}, {CostKind::kVideoByte, 64000}, {CostKind::kMemoryByte, 64000}}},
      // The box blur over rows 1-198, a line of text, the page to the screen.
      {"blur", {{CostKind::kPixelBlur, 320 * 198}, {CostKind::kPixelSimple, 21 * 225}, {CostKind::kVideoByte, 64000}}},
  };
  for (const Scene& s : scenes) {
    auto m = testing::MakeMachine();
    m->Processor().DisableInterrupts();
    const double fps = 1e9 / static_cast<double>(Cost(*m, s.work));
    EXPECT_GE(fps, 20.0) << s.name;
    EXPECT_LE(fps, 70.0) << s.name;
  }
}

TEST(CostTable, SpeedSettingScalesEveryCharge) {
  MachineOptions slow;
  slow.ultrasnd = "";
  slow.costScale = 2.0;
  auto a = testing::MakeMachine();
  auto b = std::make_unique<Machine>(slow);
  a->Processor().DisableInterrupts();
  b->Processor().DisableInterrupts();
  EXPECT_EQ(Cost(*b, {{CostKind::kPixelBlur, 1000}}), 2 * Cost(*a, {{CostKind::kPixelBlur, 1000}}));
}

TEST(CostTable, FractionsAddUpAcrossSmallCharges) {
  auto m = testing::MakeMachine();
  m->Processor().DisableInterrupts();
  const double perUnit = m->Costs().Of(CostKind::kInstruction);
  Nanoseconds total = 0;
  for (int i = 0; i < 100'000; ++i) total += Cost(*m, {{CostKind::kInstruction, 1}});
  EXPECT_NEAR(static_cast<double>(total), perUnit * 100'000, 1.0);
}

}  // namespace
}  // namespace machine
