// Real-time sound through SDL2: the machine's frames go through the low-latency chain into a
// ring that the device's callback drains. The device's clock paces the machine: Pace()
// holds the main flow back while more than the target latency is queued, so picture and
// sound stay together. Underruns are counted and reported on close when any happened.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/audio_chain.h"
#include "host/audio_ring.h"
#include "host/sound_options.h"
#include "machine/sound.h"

namespace machine {
class Machine;
}

namespace host {

class AudioOutput : public machine::SoundSink {
 public:
  // The device buffer (frames per callback) and the queued sound the pacing keeps at most:
  // what is heard trails the machine by 12-17 ms at 44,100 Hz, about one VGA frame, and the
  // queue still holds two callbacks' worth when the device asks.
  static constexpr unsigned kDeviceFrames = 256;
  static constexpr unsigned kTargetQueuedFrames = 512;
  static constexpr unsigned kPreferredRateHz = 44'100;

  explicit AudioOutput(const SoundOptions& options);
  ~AudioOutput() override;
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  // Opens the default device at 44,100 Hz stereo float, or the rate it insists on.
  bool Open(std::string* error = nullptr);
  bool IsOpen() const { return device_ != 0; }
  unsigned DeviceRate() const { return deviceHz_; }

  void WriteFrames(const std::int16_t* interleaved, std::size_t frames, unsigned rateHz,
                   machine::Nanoseconds endTime) override;

  // Renders the machine's sound to now and waits while more than the target is queued.
  // Meant to run from the machine's pacer every few milliseconds of virtual time.
  void Pace(machine::Machine& m);
  // Waits while more than `frames` are queued (the device plays them meanwhile).
  void WaitUntilQueuedAtMost(std::size_t frames);

  std::uint64_t Underruns() const { return ring_.Underruns(); }
  std::uint64_t FramesPlayed() const { return ring_.FramesPlayed(); }
  // Frames written and not yet taken by the device: the sound still to be heard.
  std::size_t QueuedFrames() const { return ring_.QueuedFrames(); }
  // Lets the queued sound play out, closes the device and prints the underrun count to
  // standard error when there were any.
  void Close();

 private:
  static void Callback(void* self, std::uint8_t* stream, int bytes);
  void Enqueue(const float* interleaved, std::size_t frames);

  SoundOptions options_;
  std::unique_ptr<AudioChain> chain_;
  AudioRing ring_;
  std::uint32_t device_ = 0;
  unsigned deviceHz_ = kPreferredRateHz;
  bool started_ = false;
  std::vector<float> block_;
};

}  // namespace host
