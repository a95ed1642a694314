// The offline run's progress line.
#include "host/render_progress.h"

#include <unistd.h>

#include <cinttypes>

namespace host {

namespace {
constexpr auto kRedrawEvery = std::chrono::milliseconds(250);
}

RenderProgress::RenderProgress(std::FILE* out) : out_(out), drawing_(isatty(fileno(out)) != 0), start_(Clock::now()) {}

void RenderProgress::Update(machine::Nanoseconds now, std::uint64_t frames) {
  if (!drawing_ || done_) return;
  const Clock::time_point wall = Clock::now();
  if (drawn_ && wall - last_ < kRedrawEvery) return;
  last_ = wall;
  drawn_ = true;
  const double seconds = static_cast<double>(now) / machine::kSecond;
  const double elapsed = std::chrono::duration<double>(wall - start_).count();
  const int minutes = static_cast<int>(seconds / 60);
  std::fprintf(out_, "\rzorbeline: %d:%04.1f of the run, %.1fx real time, %" PRIu64 " frames\x1b[K", minutes,
               seconds - 60.0 * minutes, elapsed > 0 ? seconds / elapsed : 0.0, frames);
  std::fflush(out_);
}

void RenderProgress::Done() {
  done_ = true;
  if (!drawn_) return;
  drawn_ = false;
  std::fputc('\n', out_);
  std::fflush(out_);
}

}  // namespace host
