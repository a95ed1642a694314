// The machine's sound path: the card's frames go to the host's sink; without a card the
// machine still sends silence at 44,100 Hz, so a render from boot keeps its length.
#include <algorithm>
#include <array>

#include "machine/gf1.h"
#include "machine/machine.h"

namespace machine {

namespace {
constexpr unsigned kSilenceRateHz = 44'100;
constexpr std::size_t kSilenceChunkFrames = 1024;
}  // namespace

void Machine::SetSoundSink(SoundSink* sink) {
  soundSink_ = sink;
  if (card_) card_->SetSoundSink(sink);
}

void Machine::SetSoundSilent(bool silent) {
  RenderSoundToNow();
  soundSilent_ = silent;
  if (card_) card_->SetSilent(silent);
}

void Machine::RenderSoundToNow() {
  if (card_) {
    card_->RenderToNow();
    return;
  }
  const auto due = static_cast<std::uint64_t>(static_cast<unsigned __int128>(clock_.Now()) * kSilenceRateHz / kSecond);
  static constexpr std::array<std::int32_t, 2 * kSilenceChunkFrames> kSilence{};
  while (silentFrames_ < due) {
    const std::size_t frames =
        static_cast<std::size_t>(std::min<std::uint64_t>(due - silentFrames_, kSilenceChunkFrames));
    silentFrames_ += frames;
    const auto end = static_cast<Nanoseconds>(static_cast<unsigned __int128>(silentFrames_) * kSecond / kSilenceRateHz);
    if (soundSink_ != nullptr && !soundSilent_) soundSink_->WriteFrames(kSilence.data(), frames, kSilenceRateHz, end);
  }
}

}  // namespace machine
