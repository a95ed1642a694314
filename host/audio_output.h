// Real-time sound through SDL2: the machine's frames go through the low-latency chain, whose
// final conversion gives float frames with the gain applied and clipped, into a ring that the
// device's callback drains. The device's clock paces the machine: the main flow is held back
// while more than the queue's target is waiting, so it runs a short, steady distance ahead of
// what is heard. The target is sized for a busy desktop and adapts: it
// grows after an underrun and slowly shrinks back after a long stretch without one. What is
// heard at any moment comes from the device's own reports (which frames it took, and when);
// it may be asked from another thread than the one that writes.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "host/audio_chain.h"
#include "host/audio_ring.h"
#include "host/heard_clock.h"
#include "host/pacing.h"
#include "host/sound_options.h"
#include "machine/sound.h"

namespace machine {
class Machine;
}

namespace host {

class AudioOutput : public machine::SoundSink {
 public:
  static constexpr unsigned kPreferredRateHz = 44'100;
  // The device's block: 23 ms at 44,100 Hz. The device thread must come back within one
  // block, the main flow within the queue's target: together about 58 ms from the machine
  // to the ear, which rides out a desktop's scheduling hiccups.
  static constexpr unsigned kDeviceFrames = 1024;
  static constexpr double kBaseQueueSeconds = 0.035;
  // After an underrun the target grows by half, up to this.
  static constexpr double kMaxQueueSeconds = 0.25;
  // After this long without an underrun it shrinks by a quarter of the base, down to it.
  static constexpr double kShrinkAfterSeconds = 20.0;

  explicit AudioOutput(const SoundOptions& options);
  ~AudioOutput() override;
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  // Opens the default device at 44,100 Hz stereo float, or the rate it insists on.
  bool Open(std::string* error = nullptr);
  bool IsOpen() const { return device_ != 0; }
  unsigned DeviceRate() const { return deviceHz_; }
  // The device's block as the device reported it when it opened.
  unsigned DeviceBlockFrames() const { return deviceBlockFrames_; }
  // The sound library's name for its driver ("pulseaudio", "alsa", ...).
  const std::string& DriverName() const { return driverName_; }

  void WriteFrames(const std::int32_t* interleaved, std::size_t frames, unsigned rateHz,
                   machine::Nanoseconds endTime) override;

  // How far (seconds) the queue is past its target: how long the machine should wait now
  // before it makes more sound. Also adapts the target to the underruns seen so far.
  double SecondsAhead();
  // Renders the machine's sound to now and waits while the queue is past its target.
  // Meant to run from the machine's pacer every few milliseconds of virtual time.
  void Pace(machine::Machine& m);
  // The virtual time of the sound heard at the wall-clock second `wallSeconds` (of
  // WallSeconds()); nullopt before any sound was written.
  std::optional<machine::Nanoseconds> HeardAt(double wallSeconds) const;

  std::uint64_t Underruns() const { return ring_.Underruns(); }
  std::uint64_t FramesPlayed() const { return ring_.FramesPlayed(); }
  // Frames written and not yet taken by the device: the sound still to be heard.
  std::size_t QueuedFrames() const { return ring_.QueuedFrames(); }
  std::size_t TargetQueuedFrames() const { return targetFrames_; }
  // Lets the queued sound play out, closes the device and, when sound was played, prints
  // "audio: N underruns" to standard error.
  void Close();

 private:
  static void Callback(void* self, std::uint8_t* stream, int bytes);
  void Enqueue(const float* interleaved, std::size_t frames);
  void Start();

  SoundOptions options_;
  std::unique_ptr<AudioChain> chain_;
  AudioRing ring_;
  std::uint32_t device_ = 0;
  unsigned deviceHz_ = kPreferredRateHz;
  unsigned deviceBlockFrames_ = kDeviceFrames;
  std::string driverName_;
  bool started_ = false;
  std::vector<float> block_;

  // The queue's target and how it adapts (main thread only).
  std::size_t baseFrames_ = 0;
  std::size_t targetFrames_ = 0;
  std::size_t maxFrames_ = 0;
  std::uint64_t underrunsSeen_ = 0;
  double lastResize_ = 0;

  double framesWritten_ = 0;  // at the device's rate, as the resampler makes them on average
  // What was written and the device's last take, for the heard time: written by the producer
  // and the device's callback, read by whoever presents the picture.
  mutable std::mutex clockMutex_;
  std::unique_ptr<HeardClock> heard_;
  DeviceTake lastTake_;
};

// Asks for the priority a player asks for, for the calling thread: granted where the system
// lets a user raise it (as desktops do through their real-time kit), ignored elsewhere. The
// sound device's own thread asks for more itself.
void AskForPlayerPriority();

}  // namespace host
