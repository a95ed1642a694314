// The real-time path against SDL's dummy audio driver, which plays at the device's pace
// without a sound card: the machine paced by the device clock keeps the queue short, and
// closing plays out everything that was sent.
#include <gtest/gtest.h>

#include <cstdlib>

#include "host/audio_output.h"
#include "host/audio_pacing.h"
#include "machine/machine.h"

namespace host {
namespace {

TEST(AudioDevice, DeviceClockPacesTheMachineAndCloseDrains) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  AudioOutput audio(SoundOptions{});
  std::string error;
  if (!audio.Open(&error)) GTEST_SKIP() << "no audio device: " << error;
  EXPECT_EQ(audio.DeviceRate(), 44'100u);

  machine::MachineOptions options;
  options.ultrasnd = "";  // silence at 44,100 Hz: no card to set up
  machine::Machine m(options);
  m.SetSoundSink(&audio);
  AudioPacing pacing(m, audio);
  for (int step = 0; step < 150; ++step) {  // 0.3 s of virtual time in 2 ms steps
    m.Time().AdvanceTo(m.Now() + 2 * machine::kMillisecond);
    pacing.HoldUntil(m.Now());
    ASSERT_LE(audio.QueuedFrames(), AudioOutput::kTargetQueuedFrames) << step;
  }
  audio.Close();
  EXPECT_EQ(audio.FramesPlayed(), 13'230u);  // 0.3 s at 44,100 Hz, every frame heard
}

}  // namespace
}  // namespace host
