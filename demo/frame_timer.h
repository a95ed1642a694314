// The two IRQ 0 handlers of the show: `SpinTick` (scenes 1 to 3) turns the object's angle,
// `SceneTick` (scene 4 to the end) also counts seconds and moves the warp, reading channel 8
// of the player. Both pass the interrupt on to the handler they replaced, which acknowledges
// the interrupt controller.
#pragma once

#include "demo/frame_counters.h"
#include "machine/machine.h"
#include "player/player.h"
#include "video/video.h"

namespace demo {

void SpinTick(machine::Machine& m, video::Services& services, FrameCounters& counters);
void SceneTick(machine::Machine& m, video::Services& services, player::Player& player, FrameCounters& counters);

}  // namespace demo
