// Pacing by the sound device's clock: before the machine runs on, its sound up to now goes
// to the device, and the main flow waits while more than the target is queued. The machine
// so stays a fixed, small latency ahead of what is heard, and the picture with it.
#pragma once

#include "host/audio_output.h"
#include "host/pacing.h"
#include "machine/machine.h"

namespace host {

class AudioPacing : public Pacing {
 public:
  AudioPacing(machine::Machine& m, AudioOutput& audio) : machine_(m), audio_(audio) {}
  void HoldUntil(machine::Nanoseconds virtualNow) override;

 private:
  machine::Machine& machine_;
  AudioOutput& audio_;
};

}  // namespace host
