// The end of a song's sound on its way to a sink: frames from the song's end on are dropped
// (the run stops within a step after it), and with a fade the sound falls linearly from full
// level to silence over the stretch before the end.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "machine/sound.h"

namespace host {

class SongEndShaper : public machine::SoundSink {
 public:
  explicit SongEndShaper(machine::SoundSink& next) : next_(next) {}

  // Full level before `from`, silence from `to` on (virtual times).
  void SetFade(machine::Nanoseconds from, machine::Nanoseconds to);
  // Frames that start at or after `end` are dropped.
  void SetEnd(machine::Nanoseconds end) { end_ = end; }

  void WriteFrames(const std::int32_t* interleaved, std::size_t frames, unsigned rateHz,
                   machine::Nanoseconds endTime) override;

 private:
  machine::SoundSink& next_;
  bool fading_ = false;
  machine::Nanoseconds fadeFrom_ = 0;
  machine::Nanoseconds fadeTo_ = 0;
  machine::Nanoseconds end_ = std::numeric_limits<machine::Nanoseconds>::max();
  std::vector<std::int32_t> block_;
};

}  // namespace host
