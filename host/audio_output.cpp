// The SDL sound device: opening it, its callback draining the ring, pacing by the queue.
#include "host/audio_output.h"

#include <SDL.h>

#include <cstdio>

#include "machine/machine.h"

namespace host {

namespace {
// The ring holds well over the target so a burst from the machine never blocks on it.
constexpr std::size_t kRingFrames = 16'384;
// Waiting for the device to play out at close gives up after this long.
constexpr Uint32 kDrainTimeoutMs = 500;
}  // namespace

AudioOutput::AudioOutput(const SoundOptions& options) : options_(options), ring_(kRingFrames) {}

AudioOutput::~AudioOutput() { Close(); }

bool AudioOutput::Open(std::string* error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    if (error) *error = std::string("audio: ") + SDL_GetError();
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = kPreferredRateHz;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = kDeviceFrames;
  want.callback = &AudioOutput::Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device_ == 0) {
    if (error) *error = std::string("audio: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  deviceHz_ = static_cast<unsigned>(have.freq);
  chain_ = std::make_unique<AudioChain>(deviceHz_, options_, Resampler::Quality::kLowLatency);
  return true;
}

void AudioOutput::Callback(void* self, std::uint8_t* stream, int bytes) {
  auto* out = static_cast<AudioOutput*>(self);
  out->ring_.Pull(reinterpret_cast<float*>(stream), static_cast<std::size_t>(bytes) / (2 * sizeof(float)));
}

void AudioOutput::Enqueue(const float* interleaved, std::size_t frames) {
  while (frames > 0) {
    const std::size_t n = ring_.Push(interleaved, frames);
    interleaved += 2 * n;
    frames -= n;
    if (!started_ && ring_.QueuedFrames() >= kTargetQueuedFrames / 2) {
      // Start once there is something to play, so the first callback does not run dry.
      SDL_PauseAudioDevice(device_, 0);
      started_ = true;
    }
    if (frames > 0) {
      if (!started_) {
        SDL_PauseAudioDevice(device_, 0);
        started_ = true;
      }
      SDL_Delay(1);  // the ring is full: let the device play
    }
  }
}

void AudioOutput::WriteFrames(const std::int16_t* interleaved, std::size_t frames, unsigned rateHz,
                              machine::Nanoseconds /*endTime*/) {
  if (device_ == 0) return;
  block_.clear();
  chain_->Process(interleaved, frames, rateHz, block_);
  Enqueue(block_.data(), block_.size() / 2);
}

void AudioOutput::WaitUntilQueuedAtMost(std::size_t frames) {
  if (device_ == 0 || !started_) return;
  while (ring_.QueuedFrames() > frames) SDL_Delay(1);
}

void AudioOutput::Pace(machine::Machine& m) {
  m.RenderSoundToNow();
  WaitUntilQueuedAtMost(kTargetQueuedFrames);
}

void AudioOutput::Close() {
  if (device_ == 0) return;
  block_.clear();
  chain_->Drain(block_);
  Enqueue(block_.data(), block_.size() / 2);
  ring_.EndOfStream();
  if (!started_) SDL_PauseAudioDevice(device_, 0);
  const Uint32 start = SDL_GetTicks();
  while (ring_.QueuedFrames() > 0 && SDL_GetTicks() - start < kDrainTimeoutMs) SDL_Delay(1);
  SDL_CloseAudioDevice(device_);
  device_ = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  if (const std::uint64_t n = ring_.Underruns(); n > 0) {
    std::fprintf(stderr, "audio: %llu underruns (the machine fell behind the sound device)\n",
                 static_cast<unsigned long long>(n));
  }
}

}  // namespace host
