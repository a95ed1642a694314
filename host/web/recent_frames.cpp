// The last few displayed frames, kept to show the one whose sound is heard.
#include "host/web/recent_frames.h"

#include <algorithm>

namespace host::web {

RecentFrames::RecentFrames(std::size_t capacity) : ring_(std::max<std::size_t>(capacity, 1)) {}

void RecentFrames::Add(const machine::VgaFrame& frame) {
  Stored& s = ring_[next_];
  s.number = frame.number;
  s.time = frame.time;
  std::copy(frame.pixels, frame.pixels + s.pixels.size(), s.pixels.begin());
  s.dac = *frame.dac;
  next_ = (next_ + 1) % ring_.size();
  count_ = std::min(count_ + 1, ring_.size());
}

const RecentFrames::Stored& RecentFrames::Nth(std::size_t age) const {
  return ring_[(next_ + ring_.size() - 1 - age) % ring_.size()];
}

machine::VgaFrame RecentFrames::View(const Stored& s) const {
  machine::VgaFrame f;
  f.number = s.number;
  f.time = s.time;
  f.pixels = s.pixels.data();
  f.dac = &s.dac;
  return f;
}

machine::VgaFrame RecentFrames::Newest() const { return View(Nth(0)); }

machine::VgaFrame RecentFrames::At(machine::Nanoseconds heard) const {
  for (std::size_t age = 0; age < count_; ++age) {
    if (Nth(age).time <= heard) return View(Nth(age));
  }
  return View(Nth(count_ - 1));
}

}  // namespace host::web
