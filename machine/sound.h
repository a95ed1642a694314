// Where the machine's sound goes: the card's output frames, at the card's own rate. A frame
// is the card's sum of its voices, unclipped: full scale is 32,768, and a loud mix goes past
// it. The host applies its gain and clips once, in its final conversion.
#pragma once

#include <cstddef>
#include <cstdint>

#include "machine/types.h"

namespace machine {

class SoundSink {
 public:
  virtual ~SoundSink() = default;
  // `frames` stereo frames (left, right interleaved) produced at `rateHz`, the last of them
  // ending at virtual time `endTime`. The rate changes only when the card's voice count does.
  virtual void WriteFrames(const std::int32_t* interleaved, std::size_t frames, unsigned rateHz,
                           Nanoseconds endTime) = 0;
};

}  // namespace machine
