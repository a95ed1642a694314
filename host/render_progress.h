// The progress line of an offline run on a terminal: how far into the run it has come (its
// virtual time), how fast that is against real time, and the frames written, redrawn in place
// a few times a second; nothing when standard error is not a terminal.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>

#include "machine/types.h"

namespace host {

class RenderProgress {
 public:
  // Draws on `out` when it is a terminal.
  explicit RenderProgress(std::FILE* out);
  ~RenderProgress() { Done(); }
  RenderProgress(const RenderProgress&) = delete;
  RenderProgress& operator=(const RenderProgress&) = delete;

  // The run is at virtual time `now`, `frames` frames written.
  void Update(machine::Nanoseconds now, std::uint64_t frames);
  // Ends the line; the run draws no more after it.
  void Done();

 private:
  using Clock = std::chrono::steady_clock;
  std::FILE* out_;
  bool drawing_;
  bool drawn_ = false;
  bool done_ = false;
  Clock::time_point start_;
  Clock::time_point last_{};
};

}  // namespace host
