#include "host/audio_pacing.h"

namespace host {

void AudioPacing::HoldUntil(machine::Nanoseconds /*virtualNow*/) { audio_.Pace(machine_); }

}  // namespace host
