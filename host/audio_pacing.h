// Pacing by the sound device's clock: before the machine runs on, its sound up to now goes
// to the device, and the main flow waits while the queue is past its target. The machine so
// stays a small, steady distance ahead of what is heard, and the picture follows what is
// heard.
#pragma once

#include "host/audio_output.h"
#include "host/pacing.h"
#include "machine/machine.h"

namespace host {

class AudioPacing : public Pacing {
 public:
  AudioPacing(machine::Machine& m, AudioOutput& audio) : machine_(m), audio_(audio) {}
  double SecondsAhead(machine::Nanoseconds virtualNow) override;
  std::optional<machine::Nanoseconds> VirtualAt(double wallSeconds) const override {
    return audio_.HeardAt(wallSeconds);
  }

 private:
  machine::Machine& machine_;
  AudioOutput& audio_;
};

}  // namespace host
