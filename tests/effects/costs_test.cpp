// Every effect charges the clock for the work it does.
#include <functional>

#include "effects/blur.h"
#include "effects/bump.h"
#include "effects/noise.h"
#include "effects/strips.h"
#include "effects/warp.h"
#include "tests/effects/effects_fixture.h"
#include "video/video.h"

namespace effects_test {
namespace {

// Every effect charges the clock for its work, so the scenes run at the modelled speed;
// writing into video memory costs more than the same work in conventional memory.
TEST_F(EffectsTest, EveryEffectChargesTheClock) {
  Fill(kSlotB, kPage, 1);
  struct Case {
    const char* name;
    std::function<void(machine::FarPointer dest)> run;
    bool drawsOnDest = true;  // the noise passes work on the noise page, never the screen
  };
  const Case cases[] = {
      {"DrawLogoStrip", [&](machine::FarPointer d) { effects::DrawLogoStrip(m, kSlotB, 1, 0, 10, d); }},
      {"BrightenNoise", [&](machine::FarPointer d) { effects::BrightenNoise(m, d, 20); }, false},
      {"HalveNoise", [&](machine::FarPointer d) { effects::HalveNoise(m, d); }, false},
      {"CheckerMerge", [&](machine::FarPointer d) { effects::CheckerMerge(m, d, kSlotB, kSlotC); }},
      {"WarpByTables", [&](machine::FarPointer d) { effects::WarpByTables(m, kSlotB, kSlotC, kSlotD, d, 256, 0, 0); }},
      {"BumpLight", [&](machine::FarPointer d) { effects::BumpLight(m, 0, 0, kSlotB, kSlotC, d, 256); }},
      {"BoxBlur", [&](machine::FarPointer d) { effects::BoxBlur(m, 0, 1, 320, 198, kSlotB, d, 10); }},
  };
  for (const Case& c : cases) {
    Fill(kSlotA, kPage, 0);
    machine::Nanoseconds start = m.Now();
    c.run(kSlotA);
    const machine::Nanoseconds inMemory = m.Now() - start;
    EXPECT_GT(inMemory, 0) << c.name;
    if (!c.drawsOnDest) continue;
    std::fill_n(m.Mem().Pointer(video::kScreenPage), kPage, 0);
    start = m.Now();
    c.run(video::kScreenPage);
    EXPECT_GT(m.Now() - start, inMemory) << c.name << " onto the screen";
  }
}

}  // namespace
}  // namespace effects_test
