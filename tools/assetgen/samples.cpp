// The synthesised instruments: drums, tuned instruments and their loops.
#include "assetgen/samples.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>

#include "assetgen/raster.h"

namespace assetgen {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kMiddleC = 261.6255653;

using Signal = std::vector<double>;

// One-pole filters, the building blocks of the noise sounds.
struct OnePole {
  double a, state = 0;
  explicit OnePole(double cutoff, double rate) : a(std::exp(-2 * kPi * cutoff / rate)) {}
  double Low(double x) { return state = (1 - a) * x + a * state; }
  double High(double x) { return x - Low(x); }
};

// A resonant band-pass (the usual bilinear biquad), for claps and snare noise.
struct BandPass {
  double b0, b2, a1, a2, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  BandPass(double centre, double q, double rate) {
    const double w = 2 * kPi * centre / rate, alpha = std::sin(w) / (2 * q), a0 = 1 + alpha;
    b0 = alpha / a0;
    b2 = -alpha / a0;
    a1 = -2 * std::cos(w) / a0;
    a2 = (1 - alpha) / a0;
  }
  double Run(double x) {
    const double y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }
};

Signal Render(double seconds, double rate, const std::function<double(double, int)>& f) {
  Signal s(static_cast<std::size_t>(seconds * rate));
  for (std::size_t n = 0; n < s.size(); ++n) s[n] = f(n / rate, static_cast<int>(n));
  return s;
}

// Harmonics 1..count of a saw, each weighted by weight(k); phase in cycles.
double SawSum(double phase, int count, const std::function<double(int)>& weight) {
  double v = 0;
  for (int k = 1; k <= count; ++k) v += weight(k) * std::sin(2 * kPi * k * phase) / k;
  return v;
}

// Harmonics below `ceiling` Hz for a tone at `freq`.
int HarmonicsBelow(double freq, double ceiling) { return std::max(1, static_cast<int>(ceiling / freq)); }

// Makes the region before `loopEnd` flow into `loopStart`: its last `fade` samples become
// a crossfade towards the samples that lead up to the loop start.
void CrossfadeLoop(Signal& s, std::size_t loopStart, std::size_t loopEnd, std::size_t fade) {
  if (fade > loopStart || loopEnd > s.size()) throw std::runtime_error("crossfade outside the sample");
  for (std::size_t i = 0; i < fade; ++i) {
    const double t = static_cast<double>(i + 1) / fade;  // 0 -> 1 towards the loop end
    const double g = std::sin(t * kPi / 2);
    const std::size_t at = loopEnd - fade + i, from = loopStart - fade + i;
    s[at] = s[at] * std::cos(t * kPi / 2) + s[from] * g;
  }
  s.resize(loopEnd);
}

// Scales to `peak` of full scale and rounds to 8 bits with a little dither from a fixed
// seed, so quiet tails fade into noise rather than into steps.
std::vector<std::int8_t> ToBytes(const Signal& s, double peak, std::uint64_t seed) {
  double top = 1e-9;
  for (double v : s) top = std::max(top, std::abs(v));
  Rng rng(seed);
  std::vector<std::int8_t> out(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double dither = (rng.Uniform() - rng.Uniform()) * 0.5;
    const double v = std::round(s[i] / top * peak * 127 + dither);
    out[i] = static_cast<std::int8_t>(std::clamp(v, -127.0, 127.0));
  }
  return out;
}

s3m::Sample Make(const char* name, const char* file, const Signal& s, double rate, std::uint8_t volume,
                 std::uint64_t seed, double peak = 0.95) {
  s3m::Sample out;
  out.name = name;
  out.fileName = file;
  out.data = ToBytes(s, peak, seed);
  out.middleCRate = static_cast<std::uint32_t>(std::lround(rate));
  out.volume = volume;
  return out;
}

void Loop(s3m::Sample& s, std::size_t start, std::size_t end) {
  s.loop = true;
  s.loopStart = static_cast<std::uint32_t>(start);
  s.loopEnd = static_cast<std::uint32_t>(end);
}

// --- drums -------------------------------------------------------------------------------

s3m::Sample Kick() {
  constexpr double kRate = 22050;
  double phase = 0;
  Signal s = Render(0.42, kRate, [&](double t, int) {
    // The pitch falls from a click through the punch to a 46 Hz body.
    const double f = 46 + 120 * std::exp(-t / 0.032) + 420 * std::exp(-t / 0.0035);
    phase += f / kRate;
    const double amp = std::min(1.0, t / 0.001) * std::exp(-t / 0.2);
    return std::tanh(1.8 * amp * std::sin(2 * kPi * phase));
  });
  return Make("kick: swept sine", "kick.smp", s, kRate, 64, 1);
}

s3m::Sample Snare() {
  constexpr double kRate = 22050;
  Rng rng(2);
  OnePole hp(1400, kRate), lp(9000, kRate);
  double phase = 0;
  Signal s = Render(0.3, kRate, [&](double t, int) {
    phase += 188 * (1 + 0.45 * std::exp(-t / 0.012)) / kRate;
    const double body = std::sin(2 * kPi * phase) * std::exp(-t / 0.045);
    const double noise = lp.Low(hp.High(rng.Uniform() * 2 - 1)) * std::exp(-t / 0.085);
    return std::tanh(1.3 * (0.55 * body + 1.1 * noise));
  });
  return Make("snare: tone and noise", "snare.smp", s, kRate, 56, 3);
}

s3m::Sample Clap() {
  constexpr double kRate = 22050;
  Rng rng(4);
  BandPass bp(1150, 1.4, kRate);
  Signal s = Render(0.32, kRate, [&](double t, int) {
    // Four hands a few milliseconds apart, then the room.
    double env = 0;
    for (double at : {0.0, 0.0095, 0.019, 0.0285})
      if (t >= at) env = std::max(env, std::exp(-(t - at) / 0.0045));
    if (t >= 0.0285) env = std::max(env, 0.7 * std::exp(-(t - 0.0285) / 0.085));
    return bp.Run(rng.Uniform() * 2 - 1) * env;
  });
  return Make("clap: four bursts", "clap.smp", s, kRate, 56, 5);
}

// Six detuned square partials and noise, high-passed: the metal of hats and cymbals.
Signal Metal(double seconds, double rate, double decay, double cutoff, std::uint64_t seed, double attack) {
  Rng rng(seed);
  OnePole hp1(cutoff, rate), hp2(cutoff, rate);
  static constexpr double kPartials[6] = {410.6, 608.8, 739.2, 1045.4, 1080.0, 1600.0};
  return Render(seconds, rate, [&](double t, int) {
    double sq = 0;
    for (double f : kPartials) sq += std::sin(2 * kPi * f * t) > 0 ? 1 : -1;
    const double raw = 0.45 * sq / 6 + 0.8 * (rng.Uniform() * 2 - 1);
    const double env = std::min(1.0, t / attack) * std::exp(-t / decay);
    return hp2.High(hp1.High(raw)) * env;
  });
}

s3m::Sample ClosedHat() {
  return Make("closed hat", "chat.smp", Metal(0.09, 32000, 0.022, 6500, 6, 0.0005), 32000, 48, 7);
}

s3m::Sample OpenHat() { return Make("open hat", "ohat.smp", Metal(0.45, 32000, 0.2, 6000, 8, 0.001), 32000, 44, 9); }

s3m::Sample Crash() { return Make("crash", "crash.smp", Metal(1.6, 32000, 0.55, 3800, 10, 0.004), 32000, 52, 11); }

s3m::Sample Tom() {
  constexpr double kRate = 22050;
  Rng rng(12);
  double phase = 0;
  Signal s = Render(0.45, kRate, [&](double t, int) {
    phase += kMiddleC * 0.5 * (1 + 0.55 * std::exp(-t / 0.045)) / kRate;
    const double tone = std::sin(2 * kPi * phase) * std::exp(-t / 0.17);
    const double stick = (rng.Uniform() * 2 - 1) * std::exp(-t / 0.006) * 0.4;
    return std::tanh(1.4 * (tone + stick));
  });
  // Pitched an octave below middle C, so toms sit at C-4 (130 Hz) and the notes around it.
  return Make("tom: swept sine", "tom.smp", s, kRate, 56, 13);
}

s3m::Sample Hit() {
  constexpr double kRate = 22050;
  Rng rng(14);
  BandPass bp(2200, 0.9, kRate);
  double phase = 0;
  Signal s = Render(0.55, kRate, [&](double t, int) {
    phase += (60 + 900 * std::exp(-t / 0.05)) / kRate;
    const double zap = std::sin(2 * kPi * phase) * std::exp(-t / 0.22);
    const double burst = bp.Run(rng.Uniform() * 2 - 1) * std::exp(-t / 0.07);
    return std::tanh(1.5 * (0.8 * zap + 1.4 * burst));
  });
  return Make("hit: zap and burst", "hit.smp", s, kRate, 60, 15);
}

// --- tuned instruments -------------------------------------------------------------------

// The bass: a saw with a sub sine whose brightness closes over the first 0.12 s; after
// that the wave is exactly periodic (128 samples a cycle), so four cycles loop cleanly.
s3m::Sample Bass() {
  constexpr int kPeriod = 128, kAttackCycles = 16, kLoopCycles = 4;
  const double f = kMiddleC / 2, rate = f * kPeriod;
  const double attack = kAttackCycles * kPeriod / rate;
  Signal s = Render((kAttackCycles + kLoopCycles) * kPeriod / rate, rate, [&](double t, int n) {
    const double open = 2.5 + 10 * std::exp(-std::min(t, attack) / 0.035);
    const double phase = static_cast<double>(n % kPeriod) / kPeriod;
    const double saw = SawSum(phase, 40, [&](int k) { return std::exp(-(k - 1) / open); });
    return 0.6 * saw + 0.7 * std::sin(2 * kPi * phase) * (1 - 0.3 * std::exp(-t / 0.02));
  });
  s3m::Sample out = Make("bass: saw and sub", "bass.smp", s, rate * 2, 60, 17);
  Loop(out, kAttackCycles * kPeriod, (kAttackCycles + kLoopCycles) * kPeriod);
  return out;
}

// A chord on middle C from detuned saws: the played note, the third, the fifth and the
// octave, with a sub-octave. Bright for the first 60 ms (the stab), then a loop.
s3m::Sample Chord(bool minor) {
  constexpr double kRate = 22050;
  const double third = minor ? 3 : 4;
  const double steps[] = {0, third, 7, 12, -12};
  const double gains[] = {1.0, 0.8, 0.85, 0.55, 0.45};
  const double detune[] = {-0.0035, 0.0035};
  double phase[5][2] = {};
  Signal s = Render(1.3, kRate, [&](double t, int) {
    const double bright = 1 + 1.6 * std::exp(-t / 0.06);
    double v = 0;
    for (int i = 0; i < 5; ++i) {
      const double f = kMiddleC * std::pow(2.0, steps[i] / 12);
      const int count = std::min(24, HarmonicsBelow(f, 7000));
      for (int d = 0; d < 2; ++d) {
        phase[i][d] += f * (1 + detune[d]) / kRate;
        v += gains[i] * SawSum(phase[i][d], count, [&](int k) { return std::pow(k, -0.35 / bright); });
      }
    }
    return v * std::min(1.0, t / 0.004);
  });
  const std::size_t start = static_cast<std::size_t>(0.3 * kRate), end = s.size(),
                    fade = static_cast<std::size_t>(0.2 * kRate);
  CrossfadeLoop(s, start, end, fade);
  s3m::Sample out = Make(minor ? "stab: minor chord" : "stab: major chord", minor ? "minor.smp" : "major.smp", s, kRate,
                         56, minor ? 19 : 21);
  Loop(out, start, end);
  return out;
}

// The lead: a pulse wave whose width sways once over its 16-cycle loop, after a soft
// attack of eight cycles.
s3m::Sample Lead() {
  constexpr int kPeriod = 64, kAttackCycles = 8, kLoopCycles = 16;
  const double rate = kMiddleC * kPeriod;
  const int total = (kAttackCycles + kLoopCycles) * kPeriod;
  Signal s(total);
  for (int n = 0; n < total; ++n) {
    const int inLoop = std::max(0, n - kAttackCycles * kPeriod);
    const double width = 0.3 + 0.12 * std::sin(2 * kPi * inLoop / (kLoopCycles * kPeriod));
    const double phase = static_cast<double>(n % kPeriod) / kPeriod;
    double v = 0;
    for (int k = 1; k <= 16; ++k)
      v += std::sin(kPi * k * width) / k * std::cos(2 * kPi * k * phase) * std::exp(-k / 14.0);
    const double attack = std::min(1.0, static_cast<double>(n) / (kAttackCycles * kPeriod));
    s[n] = v * (0.25 + 0.75 * attack * attack);
  }
  s3m::Sample out = Make("lead: pulse", "lead.smp", s, rate, 48, 23, 0.9);
  Loop(out, kAttackCycles * kPeriod, total);
  return out;
}

s3m::Sample Pluck() {
  constexpr double kRate = 22050;
  double phase = 0;
  Signal s = Render(0.6, kRate, [&](double t, int) {
    phase += kMiddleC / kRate;
    const double damp = 0.12 + 2.8 * t;
    return SawSum(phase, 30, [&](int k) { return std::exp(-k * damp); }) * std::exp(-t / 0.28) *
           std::min(1.0, t / 0.002);
  });
  return Make("pluck", "pluck.smp", s, kRate, 48, 25);
}

s3m::Sample NoiseLoop() {
  constexpr double kRate = kNoiseMiddleCRate;
  Rng rng(26);
  OnePole lp(3200, kRate), hp(300, kRate);
  Signal s = Render(0.4, kRate, [&](double, int) { return hp.High(lp.Low(rng.Uniform() * 2 - 1)); });
  const std::size_t start = static_cast<std::size_t>(0.15 * kRate), fade = static_cast<std::size_t>(0.1 * kRate);
  CrossfadeLoop(s, start, s.size(), fade);
  s3m::Sample out = Make("noise: for risers", "noise.smp", s, kRate, 40, 27);
  Loop(out, start, s.size());
  return out;
}

// An electric bell: a sine carrier phase-modulated at twice its frequency, the modulation
// dying faster than the tone.
s3m::Sample Bell() {
  constexpr double kRate = 22050;
  Signal s = Render(1.8, kRate, [&](double t, int) {
    const double index = 2.2 * std::exp(-t / 0.25) + 0.3;
    const double mod = std::sin(2 * kPi * 2 * kMiddleC * t);
    return std::sin(2 * kPi * kMiddleC * t + index * mod) * std::exp(-t / 0.75) * std::min(1.0, t / 0.002);
  });
  return Make("bell", "bell.smp", s, kRate, 52, 29);
}

// A slow pad: seven saws spread over 30 cents, softly filtered, swelling in over 0.35 s.
s3m::Sample Pad() {
  constexpr double kRate = 22050;
  const double spread[] = {-0.009, -0.006, -0.003, 0, 0.003, 0.006, 0.009};
  double phase[7] = {0.1, 0.7, 0.3, 0.9, 0.5, 0.2, 0.6};
  Signal s = Render(1.9, kRate, [&](double t, int) {
    double v = 0;
    for (int i = 0; i < 7; ++i) {
      const double f = kMiddleC * (1 + spread[i]);
      phase[i] += f / kRate;
      v += SawSum(phase[i], 18, [](int k) { return std::exp(-k / 5.0); });
    }
    return v * std::min(1.0, std::pow(t / 0.35, 2));
  });
  const std::size_t start = static_cast<std::size_t>(0.6 * kRate), fade = static_cast<std::size_t>(0.3 * kRate);
  CrossfadeLoop(s, start, s.size(), fade);
  s3m::Sample out = Make("pad: wide saws", "pad.smp", s, kRate, 50, 31);
  Loop(out, start, s.size());
  return out;
}

}  // namespace

std::vector<s3m::Sample> MakeSamples() {
  std::vector<s3m::Sample> all = {Kick(),      Snare(),      Clap(), ClosedHat(), OpenHat(),   Crash(), Tom(), Bass(),
                                  Chord(true), Chord(false), Lead(), Pluck(),     NoiseLoop(), Bell(),  Hit(), Pad()};
  if (all.size() != kInstrumentCount) throw std::runtime_error("instrument table out of step");
  return all;
}

}  // namespace assetgen
