// The stereo resampler over libsoxr, and the pass-through at equal rates.
#include "host/resampler.h"

#include <soxr.h>

#include <stdexcept>
#include <string>

namespace host {

namespace {
constexpr unsigned kChannels = 2;
}

Resampler::Resampler(double inputHz, double outputHz, Quality quality) : inputHz_(inputHz), outputHz_(outputHz) {
  if (inputHz == outputHz) return;
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  const soxr_quality_spec_t q = quality == Quality::kHigh ? soxr_quality_spec(SOXR_HQ | SOXR_LINEAR_PHASE, 0)
                                                          : soxr_quality_spec(SOXR_MQ | SOXR_MINIMUM_PHASE, 0);
  const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
  soxr_error_t error = nullptr;
  soxr_ = soxr_create(inputHz, outputHz, kChannels, &error, &io, &q, &runtime);
  if (error != nullptr) throw std::runtime_error(std::string("resampler: ") + error);
}

Resampler::~Resampler() {
  if (soxr_ != nullptr) soxr_delete(soxr_);
}

void Resampler::Process(const float* interleaved, std::size_t frames, std::vector<float>& out) {
  if (soxr_ == nullptr) {
    out.insert(out.end(), interleaved, interleaved + kChannels * frames);
    return;
  }
  // Room for everything this block can produce, plus the filter's slack.
  const auto room = static_cast<std::size_t>(static_cast<double>(frames) * outputHz_ / inputHz_) + 64;
  std::size_t consumed = 0;
  while (consumed < frames) {
    const std::size_t first = out.size();
    out.resize(first + kChannels * room);
    std::size_t used = 0;
    std::size_t made = 0;
    soxr_process(soxr_, interleaved + kChannels * consumed, frames - consumed, &used, out.data() + first, room, &made);
    out.resize(first + kChannels * made);
    consumed += used;
    if (used == 0 && made == 0) break;
  }
}

void Resampler::Drain(std::vector<float>& out) {
  if (soxr_ == nullptr) return;
  constexpr std::size_t kRoom = 4096;
  for (;;) {
    const std::size_t first = out.size();
    out.resize(first + kChannels * kRoom);
    std::size_t made = 0;
    soxr_process(soxr_, nullptr, 0, nullptr, out.data() + first, kRoom, &made);
    out.resize(first + kChannels * made);
    if (made == 0) break;
  }
}

}  // namespace host
