// The frame-timer handlers: a few additions, one player query, then the chain.
#include "demo/frame_timer.h"

namespace demo {

namespace {

// Register saves, the data segment load, the counter arithmetic and the far call of the
// chain, in instructions.
constexpr std::uint64_t kSpinTickInstructions = 30;
constexpr std::uint64_t kSceneTickInstructions = 60;
constexpr std::uint16_t kWarpChannel = 8;

}  // namespace

void SpinTick(machine::Machine& m, video::Services& services, FrameCounters& counters) {
  m.Charge(machine::CostKind::kInstruction, kSpinTickInstructions);
  AdvanceSpinCounters(counters);
  services.ChainTimer();
}

void SceneTick(machine::Machine& m, video::Services& services, player::Player& player, FrameCounters& counters) {
  m.Charge(machine::CostKind::kInstruction, kSceneTickInstructions);
  AdvanceSceneCounters(counters, player.GetChannelLevel(kWarpChannel));
  services.ChainTimer();
}

}  // namespace demo
