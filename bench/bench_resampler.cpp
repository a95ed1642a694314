// The host's resampler at the rates it meets, for the offline and the real-time setting: its
// speed (seconds of stereo sound per CPU second), its passband ripple (the spread of the gain
// of steady tones up to 90 % of the lower Nyquist frequency, in dB) and the aliasing of a
// swept sine (the loudest output at any other frequency than the sweep's own, against the
// sweep, in dB; for a rate going down, whatever comes out while the sweep is above the new
// Nyquist frequency).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "host/resampler.h"

namespace {

using host::Resampler;

// Interleaved stereo, the same signal on both sides.
std::vector<float> Stereo(const std::vector<float>& mono) {
  std::vector<float> s(2 * mono.size());
  for (std::size_t i = 0; i < mono.size(); ++i) s[2 * i] = s[2 * i + 1] = mono[i];
  return s;
}

// The left channel after resampling, fed in blocks as the card hands them over.
std::vector<float> Resample(const std::vector<float>& mono, double from, double to, Resampler::Quality quality) {
  const std::vector<float> in = Stereo(mono);
  Resampler resampler(from, to, quality);
  std::vector<float> out;
  constexpr std::size_t kBlock = 1024;
  for (std::size_t at = 0; at < mono.size(); at += kBlock) {
    resampler.Process(in.data() + 2 * at, std::min(kBlock, mono.size() - at), out);
  }
  resampler.Drain(out);
  std::vector<float> left(out.size() / 2);
  for (std::size_t i = 0; i < left.size(); ++i) left[i] = out[2 * i];
  return left;
}

constexpr double kAmplitude = 0.5;

// The amplitude of the frequency `hz` in `x` (at `rate`) over its middle half, through a Hann
// window evaluated at exactly that frequency.
double Amplitude(const std::vector<float>& x, double hz, double rate) {
  const std::size_t first = x.size() / 4;
  const std::size_t n = x.size() / 2;
  std::complex<double> sum = 0;
  double weights = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n));
    sum += w * static_cast<double>(x[first + i]) *
           std::polar(1.0, -2 * std::numbers::pi * hz * static_cast<double>(first + i) / rate);
    weights += w;
  }
  return 2 * std::abs(sum) / weights;
}

double PassbandRippleDb(double from, double to, Resampler::Quality quality) {
  const double top = 0.9 * std::min(from, to) / 2;
  double low = 1e9, high = -1e9;
  for (int k = 0; k < 24; ++k) {
    const double hz = 50 + (top - 50) * k / 23.0;
    std::vector<float> tone(static_cast<std::size_t>(from / 4));  // 0.25 s
    for (std::size_t i = 0; i < tone.size(); ++i) {
      tone[i] = static_cast<float>(kAmplitude * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / from));
    }
    const double db = 20 * std::log10(Amplitude(Resample(tone, from, to, quality), hz, to) / kAmplitude);
    low = std::min(low, db);
    high = std::max(high, db);
  }
  return high - low;
}

void Fft(std::vector<std::complex<double>>& a) {
  const std::size_t n = a.size();
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const std::complex<double> step = std::polar(1.0, -2 * std::numbers::pi / static_cast<double>(len));
    for (std::size_t i = 0; i < n; i += len) {
      std::complex<double> w = 1;
      for (std::size_t k = 0; k < len / 2; ++k, w *= step) {
        const std::complex<double> u = a[i + k];
        const std::complex<double> v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
      }
    }
  }
}

// A linear sweep from 20 Hz to 90 % of the input's Nyquist frequency going up, to 99 % going
// down, over 8 s; windows of 4,096 output samples (4-term Blackman-Harris, sidelobes below
// -92 dB) a quarter apart. Within 400 Hz of the sweep's frequency (its smear across a window
// and the window's own width) is the sweep itself.
double SweepAliasingDb(double from, double to, Resampler::Quality quality) {
  const bool down = to < from;
  const double top = (down ? 0.99 : 0.9) * from / 2;
  constexpr double kSeconds = 8;
  std::vector<float> sweep(static_cast<std::size_t>(from * kSeconds));
  const double rate = (top - 20) / kSeconds;  // Hz per second
  for (std::size_t i = 0; i < sweep.size(); ++i) {
    const double t = static_cast<double>(i) / from;
    sweep[i] = static_cast<float>(kAmplitude * std::sin(2 * std::numbers::pi * (20 * t + rate * t * t / 2)));
  }
  const std::vector<float> out = Resample(sweep, from, to, quality);
  constexpr std::size_t kWindow = 4096;
  std::vector<double> window(kWindow);
  double gain = 0;
  for (std::size_t i = 0; i < kWindow; ++i) {
    const double p = 2 * std::numbers::pi * static_cast<double>(i) / kWindow;
    window[i] = 0.35875 - 0.48829 * std::cos(p) + 0.14128 * std::cos(2 * p) - 0.01168 * std::cos(3 * p);
    gain += window[i];
  }
  const double binHz = to / kWindow;
  double worst = -300;
  for (std::size_t at = kWindow; at + 2 * kWindow < out.size(); at += kWindow / 4) {
    const double hz = 20 + rate * (static_cast<double>(at + kWindow / 2) / to);
    std::vector<std::complex<double>> bins(kWindow);
    for (std::size_t i = 0; i < kWindow; ++i) bins[i] = window[i] * static_cast<double>(out[at + i]);
    Fft(bins);
    const bool wanted = !down || hz < 0.9 * to / 2;
    if (down && !wanted && hz < 1.1 * to / 2) continue;  // the filter's transition band
    for (std::size_t k = 1; k < kWindow / 2; ++k) {
      const double f = static_cast<double>(k) * binHz;
      if (wanted && std::abs(f - hz) < 400) continue;
      const double level = 2 * std::abs(bins[k]) / gain / kAmplitude;
      worst = std::max(worst, 20 * std::log10(std::max(level, 1e-15)));
    }
  }
  return worst;
}

// Arguments: the input and output rates, and the setting (0 offline, 1 real time).
void BM_Resampler(benchmark::State& state) {
  const auto from = static_cast<double>(state.range(0));
  const auto to = static_cast<double>(state.range(1));
  const auto quality = state.range(2) == 0 ? Resampler::Quality::kHigh : Resampler::Quality::kLowLatency;
  std::vector<float> music(static_cast<std::size_t>(from * 10));
  for (std::size_t i = 0; i < music.size(); ++i) {
    const double t = static_cast<double>(i) / from;
    music[i] = static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * 440 * t) +
                                  0.2 * std::sin(2 * std::numbers::pi * 3150 * t));
  }
  const std::vector<float> in = Stereo(music);
  for (auto _ : state) {
    Resampler resampler(from, to, quality);
    std::vector<float> out;
    out.reserve(static_cast<std::size_t>(2 * 10 * to) + 4096);
    for (std::size_t at = 0; at < music.size(); at += 1024) {
      resampler.Process(in.data() + 2 * at, std::min<std::size_t>(1024, music.size() - at), out);
    }
    resampler.Drain(out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetLabel(quality == Resampler::Quality::kHigh ? "offline" : "real time");
  state.counters["sound_s_per_cpu_s"] =
      benchmark::Counter(10.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["ripple_db"] = PassbandRippleDb(from, to, quality);
  state.counters["sweep_alias_db"] = SweepAliasingDb(from, to, quality);
}
// The card at 28, 22, 32 and 16 voices into 44,100 Hz; the card's 44,100 Hz into 48,000 Hz
// and 32,000 Hz files or devices.
BENCHMARK(BM_Resampler)
    ->Args({22'050, 44'100, 0})
    ->Args({28'063, 44'100, 0})
    ->Args({19'293, 44'100, 0})
    ->Args({38'587, 44'100, 0})
    ->Args({44'100, 48'000, 0})
    ->Args({44'100, 32'000, 0})
    ->Args({38'587, 44'100, 1})
    ->Args({44'100, 48'000, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
