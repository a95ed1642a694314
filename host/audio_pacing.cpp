// Holding the main flow back by the sound device's queue.
#include "host/audio_pacing.h"

namespace host {

double AudioPacing::SecondsAhead(machine::Nanoseconds /*virtualNow*/) {
  machine_.RenderSoundToNow();
  return audio_.SecondsAhead();
}

}  // namespace host
