// Holding the main flow back by the sound device's queue.
#include "host/audio_pacing.h"

namespace host {

void AudioPacing::HoldUntil(machine::Nanoseconds /*virtualNow*/) { audio_.Pace(machine_); }

}  // namespace host
