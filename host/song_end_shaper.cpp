// The song's end cut and faded, frame by frame by each frame's virtual time.
#include "host/song_end_shaper.h"

#include <algorithm>
#include <cmath>

namespace host {

void SongEndShaper::SetFade(machine::Nanoseconds from, machine::Nanoseconds to) {
  fading_ = to > from;
  fadeFrom_ = from;
  fadeTo_ = to;
}

void SongEndShaper::WriteFrames(const std::int32_t* interleaved, std::size_t frames, unsigned rateHz,
                                machine::Nanoseconds endTime) {
  // Frame i of the block starts at endTime - (frames - i) / rate.
  const auto startOf = [&](std::size_t i) {
    return endTime -
           static_cast<machine::Nanoseconds>(static_cast<long double>(frames - i) * machine::kSecond / rateHz + 0.5L);
  };
  std::size_t keep = frames;
  while (keep > 0 && startOf(keep - 1) >= end_) --keep;
  if (keep == 0) return;
  const bool fadeHere = fading_ && startOf(keep - 1) >= fadeFrom_;
  if (!fadeHere) {
    next_.WriteFrames(interleaved, keep, rateHz, keep == frames ? endTime : startOf(keep));
    return;
  }
  block_.assign(interleaved, interleaved + 2 * keep);
  const double span = static_cast<double>(fadeTo_ - fadeFrom_);
  for (std::size_t i = 0; i < keep; ++i) {
    const double gain = std::clamp(static_cast<double>(fadeTo_ - startOf(i)) / span, 0.0, 1.0);
    if (gain >= 1.0) continue;
    for (int c = 0; c < 2; ++c) {
      std::int32_t& s = block_[2 * i + c];
      s = static_cast<std::int32_t>(std::lrint(s * gain));
    }
  }
  next_.WriteFrames(block_.data(), keep, rateHz, keep == frames ? endTime : startOf(keep));
}

}  // namespace host
