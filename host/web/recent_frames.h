// The last few frames the VGA displayed, kept so that the one whose sound is being heard can
// be shown: the machine runs a little ahead of its sound, and the picture waits for it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "machine/vga.h"

namespace host::web {

class RecentFrames {
 public:
  // Keeps the newest `capacity` frames.
  explicit RecentFrames(std::size_t capacity);

  void Add(const machine::VgaFrame& frame);
  bool Empty() const { return count_ == 0; }
  void Clear() { count_ = 0; }

  // The newest frame displayed at or before `heard`; the oldest kept one when all are newer.
  // Only valid while no frame is added. Needs a frame.
  machine::VgaFrame At(machine::Nanoseconds heard) const;
  machine::VgaFrame Newest() const;

 private:
  struct Stored {
    std::uint64_t number = 0;
    machine::Nanoseconds time = 0;
    std::array<std::uint8_t, 64'000> pixels{};
    std::array<std::uint8_t, 768> dac{};
  };
  machine::VgaFrame View(const Stored& s) const;
  const Stored& Nth(std::size_t age) const;  // 0 = newest

  std::vector<Stored> ring_;
  std::size_t next_ = 0;
  std::size_t count_ = 0;
};

}  // namespace host::web
