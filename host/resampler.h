// Stereo sample-rate conversion with libsoxr. Equal rates pass the samples through untouched,
// so the card's 44,100 Hz output lands in a 44,100 Hz file sample for sample.
#pragma once

#include <cstddef>
#include <vector>

struct soxr;

namespace host {

class Resampler {
 public:
  enum class Quality {
    kHigh,        // offline: soxr's high quality, linear phase
    kLowLatency,  // real time: medium quality, minimum phase (a short delay)
  };

  Resampler(double inputHz, double outputHz, Quality quality);
  ~Resampler();
  Resampler(const Resampler&) = delete;
  Resampler& operator=(const Resampler&) = delete;

  double InputRate() const { return inputHz_; }
  double OutputRate() const { return outputHz_; }
  bool PassesThrough() const { return soxr_ == nullptr; }

  // Converts interleaved stereo frames and appends what comes out to `out`.
  void Process(const float* interleaved, std::size_t frames, std::vector<float>& out);
  // End of input: appends the frames still held in the filter.
  void Drain(std::vector<float>& out);

 private:
  double inputHz_;
  double outputHz_;
  soxr* soxr_ = nullptr;
};

}  // namespace host
