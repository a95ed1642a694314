// The SDL sound device: opening it, its callback draining the ring, pacing by the queue.
#include "host/audio_output.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "machine/machine.h"

namespace host {

namespace {
// The ring holds well over the largest target so a burst from the machine never blocks on it.
constexpr std::size_t kRingFrames = 32'768;
// Waiting for the device to play out at close gives up after this long.
constexpr double kDrainTimeoutSeconds = 1.0;
// The longest single sleep while the machine waits for the device.
constexpr double kLongestWaitSeconds = 0.005;

void SleepSeconds(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

// Frames the driver still holds from before when it takes a block. SDL's ALSA driver keeps
// two blocks in the device, so a block it takes plays after the one already there; the
// sound servers' drivers ask for a block when the one before has gone out.
std::uint32_t DriverQueuedFrames(const std::string& driver, unsigned blockFrames) {
  return driver == "alsa" ? blockFrames : 0;
}
}  // namespace

void AskForPlayerPriority() { SDL_SetThreadPriority(SDL_THREAD_PRIORITY_HIGH); }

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
  deviceBlockFrames_ = have.samples > 0 ? have.samples : kDeviceFrames;
  const char* driver = SDL_GetCurrentAudioDriver();
  driverName_ = driver ? driver : "";
  chain_ = std::make_unique<AudioChain>(deviceHz_, options_, Resampler::Quality::kLowLatency);
  {
    const std::lock_guard<std::mutex> lock(clockMutex_);
    heard_ = std::make_unique<HeardClock>(deviceHz_, DriverQueuedFrames(driverName_, deviceBlockFrames_));
  }
  baseFrames_ = static_cast<std::size_t>(kBaseQueueSeconds * deviceHz_);
  maxFrames_ = static_cast<std::size_t>(kMaxQueueSeconds * deviceHz_);
  targetFrames_ = baseFrames_;
  lastResize_ = WallSeconds();
  return true;
}

void AudioOutput::Callback(void* self, std::uint8_t* stream, int bytes) {
  auto* out = static_cast<AudioOutput*>(self);
  const double now = WallSeconds();
  const std::uint64_t first = out->ring_.FramesPlayed();
  const std::size_t taken =
      out->ring_.Pull(reinterpret_cast<float*>(stream), static_cast<std::size_t>(bytes) / (2 * sizeof(float)));
  const std::lock_guard<std::mutex> lock(out->clockMutex_);
  out->lastTake_ = DeviceTake{first, static_cast<std::uint32_t>(taken), now};
}

void AudioOutput::Start() {
  if (started_) return;
  SDL_PauseAudioDevice(device_, 0);
  started_ = true;
}

void AudioOutput::Enqueue(const float* interleaved, std::size_t frames) {
  while (frames > 0) {
    const std::size_t n = ring_.Push(interleaved, frames);
    interleaved += 2 * n;
    frames -= n;
    // Start once the queue is full, so the first blocks the device takes do not run dry.
    if (ring_.QueuedFrames() >= targetFrames_) Start();
    if (frames > 0) {
      Start();
      SleepSeconds(0.001);  // the ring is full: let the device play
    }
  }
}

void AudioOutput::WriteFrames(const std::int32_t* interleaved, std::size_t frames, unsigned rateHz,
                              machine::Nanoseconds endTime) {
  if (device_ == 0) return;
  block_.clear();
  chain_->Process(interleaved, frames, rateHz, block_);
  framesWritten_ += static_cast<double>(frames) * deviceHz_ / rateHz;
  {
    const std::lock_guard<std::mutex> lock(clockMutex_);
    heard_->Written(framesWritten_, endTime);
  }
  Enqueue(block_.data(), block_.size() / 2);
}

double AudioOutput::SecondsAhead() {
  if (device_ == 0 || !started_) return 0;
  const double now = WallSeconds();
  if (const std::uint64_t underruns = ring_.Underruns(); underruns != underrunsSeen_) {
    underrunsSeen_ = underruns;
    targetFrames_ = std::min(maxFrames_, targetFrames_ * 3 / 2);
    lastResize_ = now;
  } else if (targetFrames_ > baseFrames_ && now - lastResize_ > kShrinkAfterSeconds) {
    targetFrames_ = std::max(baseFrames_, targetFrames_ - baseFrames_ / 4);
    lastResize_ = now;
  }
  const std::size_t queued = ring_.QueuedFrames();
  if (queued <= targetFrames_) return 0;
  return static_cast<double>(queued - targetFrames_) / deviceHz_;
}

void AudioOutput::Pace(machine::Machine& m) {
  m.RenderSoundToNow();
  for (double ahead = SecondsAhead(); ahead > 0; ahead = SecondsAhead()) {
    SleepSeconds(std::min(ahead, kLongestWaitSeconds));
  }
}

std::optional<machine::Nanoseconds> AudioOutput::HeardAt(double wallSeconds) const {
  const std::lock_guard<std::mutex> lock(clockMutex_);
  if (!heard_) return std::nullopt;
  // Before the device has taken anything, nothing is heard: the stream's first frame is
  // still ahead, and so is every picture.
  return heard_->HeardAt(lastTake_, lastTake_.wallSeconds > 0 ? wallSeconds : 0);
}

void AudioOutput::Close() {
  if (device_ == 0) return;
  block_.clear();
  chain_->Drain(block_);
  Enqueue(block_.data(), block_.size() / 2);
  ring_.EndOfStream();
  const bool played = started_ || ring_.QueuedFrames() > 0;
  Start();
  const double start = WallSeconds();
  while (ring_.QueuedFrames() > 0 && WallSeconds() - start < kDrainTimeoutSeconds) SleepSeconds(0.001);
  SDL_CloseAudioDevice(device_);
  device_ = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  if (played) std::fprintf(stderr, "audio: %llu underruns\n", static_cast<unsigned long long>(ring_.Underruns()));
}

}  // namespace host
