// The real-time path against SDL's dummy audio driver, which plays at the device's pace
// without a sound card: the machine paced by the device clock keeps the queue at its target,
// the heard time follows the device, an underrun grows the queue, and closing plays out
// everything that was sent and says how many underruns there were.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "host/audio_output.h"
#include "host/audio_pacing.h"
#include "machine/machine.h"

namespace host {
namespace {

class AudioDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string error;
    if (!audio_.Open(&error)) GTEST_SKIP() << "no audio device: " << error;
    machine::MachineOptions options;
    options.ultrasnd = "";  // silence at 44,100 Hz: no card to set up
    m_ = std::make_unique<machine::Machine>(options);
    m_->SetSoundSink(&audio_);
  }
  // Runs the machine for `steps` x 2 ms of virtual time, paced by the device.
  void Play(int steps) {
    AudioPacing pacing(*m_, audio_);
    for (int step = 0; step < steps; ++step) {
      m_->Time().AdvanceTo(m_->Now() + 2 * machine::kMillisecond);
      pacing.HoldUntil(m_->Now());
      ASSERT_LE(audio_.QueuedFrames(), audio_.TargetQueuedFrames()) << step;
    }
  }

  AudioOutput audio_{SoundOptions{}};
  std::unique_ptr<machine::Machine> m_;
};

TEST_F(AudioDevice, DeviceClockPacesTheMachineAndCloseDrains) {
  EXPECT_EQ(audio_.DeviceRate(), 44'100u);
  const std::size_t base = audio_.TargetQueuedFrames();
  EXPECT_NEAR(static_cast<double>(base) / 44'100, AudioOutput::kBaseQueueSeconds, 0.001);
  Play(150);  // 0.3 s
  // What is heard trails the machine by about the queue and the device's block.
  const double behind = static_cast<double>(m_->Now() - *audio_.HeardAt(WallSeconds())) / machine::kSecond;
  EXPECT_GT(behind, 0.0);
  EXPECT_LT(behind, static_cast<double>(audio_.TargetQueuedFrames() + 3 * audio_.DeviceBlockFrames()) / 44'100);
  // Said even when there were none (and a busy test machine may cause some).
  ::testing::internal::CaptureStderr();
  audio_.Close();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "audio: " + std::to_string(audio_.Underruns()) + " underruns\n");
  EXPECT_EQ(audio_.FramesPlayed(), 13'230u);  // 0.3 s at 44,100 Hz, every frame heard
}

TEST_F(AudioDevice, AnUnderrunGrowsTheQueue) {
  Play(50);
  const std::size_t base = audio_.TargetQueuedFrames();
  // The machine stalls for longer than the queue holds.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  ASSERT_GT(audio_.Underruns(), 0u);
  audio_.SecondsAhead();
  EXPECT_EQ(audio_.TargetQueuedFrames(), base * 3 / 2);
  Play(50);
  ::testing::internal::CaptureStderr();
  audio_.Close();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "audio: " + std::to_string(audio_.Underruns()) + " underruns\n");
}

}  // namespace
}  // namespace host
