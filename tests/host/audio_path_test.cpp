// The host's sound path: resampling (and the exact pass-through at equal rates), the
// low-pass and gain, the final 16-bit conversion, and the real-time ring's underrun count.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <vector>

#include <CLI/CLI.hpp>

#include "host/audio_chain.h"
#include "host/audio_ring.h"
#include "host/output_stage.h"
#include "host/resampler.h"

namespace host {
namespace {

// The card's sums of a sine at `amplitude` (full scale 32,768), right inverted.
std::vector<std::int32_t> Sine(double hz, double rate, std::size_t frames, double amplitude = 16000) {
  std::vector<std::int32_t> s(2 * frames);
  for (std::size_t i = 0; i < frames; ++i) {
    const auto v = static_cast<std::int32_t>(std::lround(amplitude * std::sin(2 * std::numbers::pi * hz * i / rate)));
    s[2 * i] = v;
    s[2 * i + 1] = -v;
  }
  return s;
}

// Amplitude of the left channel over the middle half (skipping filter start-up).
double PeakLeft(const std::vector<float>& out) {
  double peak = 0;
  const std::size_t frames = out.size() / 2;
  for (std::size_t i = frames / 4; i < 3 * frames / 4; ++i) peak = std::max(peak, std::abs(double{out[2 * i]}));
  return peak;
}

// Frequency of the left channel from its rising zero crossings.
double FrequencyLeft(const std::vector<float>& out, double rate) {
  std::vector<double> crossings;
  for (std::size_t i = 1; i < out.size() / 2; ++i) {
    const double a = out[2 * (i - 1)];
    const double b = out[2 * i];
    if (a < 0 && b >= 0) crossings.push_back(static_cast<double>(i - 1) + a / (a - b));
  }
  if (crossings.size() < 3) return 0;
  return rate * static_cast<double>(crossings.size() - 1) / (crossings.back() - crossings.front());
}

TEST(Resampler, EqualRatesPassSamplesThroughUntouched) {
  const std::vector<std::int32_t> in = Sine(1000, 44'100, 4410);
  AudioChain chain(44'100, SoundOptions{}, Resampler::Quality::kHigh);
  std::vector<std::int16_t> out;
  chain.Process(in.data(), 4410, 44'100, out);
  chain.Drain(out);
  ASSERT_EQ(out.size(), in.size());
  for (std::size_t i = 0; i < in.size(); ++i) ASSERT_EQ(out[i], in[i]) << i;
}

struct RateCase {
  unsigned from;
  unsigned to;
  Resampler::Quality quality;
};
class ResamplerRates : public ::testing::TestWithParam<RateCase> {};

TEST_P(ResamplerRates, KeepsPitchLengthAndLevel) {
  const RateCase& c = GetParam();
  const std::size_t frames = c.from;  // one second
  const std::vector<std::int32_t> in = Sine(440, c.from, frames);
  AudioChain chain(c.to, SoundOptions{}, c.quality);
  std::vector<float> out;
  for (std::size_t at = 0; at < frames; at += 1000) {
    chain.Process(in.data() + 2 * at, std::min<std::size_t>(1000, frames - at), c.from, out);
  }
  chain.Drain(out);
  EXPECT_NEAR(static_cast<double>(out.size() / 2), c.to, 2.0);
  EXPECT_NEAR(FrequencyLeft(out, c.to), 440.0, 0.05);
  EXPECT_NEAR(PeakLeft(out), 16000.0 / 32768, 0.005);
}

INSTANTIATE_TEST_SUITE_P(Rates, ResamplerRates,
                         ::testing::Values(RateCase{19'293, 44'100, Resampler::Quality::kHigh},  // 32 voices
                                           RateCase{44'100, 48'000, Resampler::Quality::kHigh},
                                           RateCase{38'587, 44'100, Resampler::Quality::kLowLatency},
                                           RateCase{44'100, 48'000, Resampler::Quality::kLowLatency}));

TEST(Resampler, OfflineOutputIsNotDelayed) {
  // An impulse at frame 1000 of 32-voice output comes out at 1000 x 44,100 / 19,293, so a
  // rendered film's sound stays on its frames.
  std::vector<std::int32_t> in(2 * 4000, 0);
  in[2 * 1000] = 30000;
  AudioChain chain(44'100, SoundOptions{}, Resampler::Quality::kHigh);
  std::vector<float> out;
  chain.Process(in.data(), 4000, 19'293, out);
  chain.Drain(out);
  std::size_t peak = 0;
  for (std::size_t i = 0; i < out.size() / 2; ++i) {
    if (out[2 * i] > out[2 * peak]) peak = i;
  }
  EXPECT_NEAR(static_cast<double>(peak), 1000.0 * 44'100 / 19'293, 1.0);
}

TEST(Resampler, AboveTheNewNyquistIsRemoved) {
  // 20 kHz at 44,100 Hz into 22,050 Hz: no alias at 2,050 Hz survives.
  const std::vector<std::int32_t> in = Sine(20'000, 44'100, 44'100);
  AudioChain chain(22'050, SoundOptions{}, Resampler::Quality::kHigh);
  std::vector<float> out;
  chain.Process(in.data(), 44'100, 44'100, out);
  chain.Drain(out);
  EXPECT_LT(PeakLeft(out), 0.001);
}

TEST(AudioChain, RateChangeMidStreamLosesNoTime) {
  // Half a second at 32 voices, then half a second at 14: one second out.
  const std::vector<std::int32_t> a = Sine(440, 19'293, 19'293 / 2);
  const std::vector<std::int32_t> b = Sine(440, 44'100, 44'100 / 2);
  AudioChain chain(48'000, SoundOptions{}, Resampler::Quality::kHigh);
  std::vector<float> out;
  chain.Process(a.data(), a.size() / 2, 19'293, out);
  chain.Process(b.data(), b.size() / 2, 44'100, out);
  chain.Drain(out);
  EXPECT_NEAR(static_cast<double>(out.size() / 2), 48'000.0, 4.0);
}

TEST(AudioChain, GainScalesByDecibels) {
  const std::vector<std::int32_t> in = Sine(1000, 44'100, 4410, 8000);
  for (const auto& [db, factor] : {std::pair{6.0206, 2.0}, std::pair{-20.0, 0.1}}) {
    SoundOptions options;
    options.gainDb = db;
    AudioChain chain(44'100, options, Resampler::Quality::kHigh);
    std::vector<float> out;
    chain.Process(in.data(), 4410, 44'100, out);
    EXPECT_NEAR(PeakLeft(out), factor * 8000 / 32768, 0.001) << db;
  }
}

TEST(AudioChain, LowpassFollowsTheOnePoleResponse) {
  SoundOptions options;
  options.lowpass = true;
  struct Row {
    double hz;
    double gain;
  };
  // A one-pole filter's response |H| = a / |1 - (1 - a) e^(-jw)| at 44,100 Hz with fc 8 kHz.
  for (const Row& row : {Row{100, 1.0}, Row{8'000, 0.744}, Row{16'000, 0.552}}) {
    const std::vector<std::int32_t> in = Sine(row.hz, 44'100, 44'100, 16000);
    AudioChain chain(44'100, options, Resampler::Quality::kHigh);
    std::vector<float> out;
    chain.Process(in.data(), 44'100, 44'100, out);
    EXPECT_NEAR(PeakLeft(out) / (16000.0 / 32768), row.gain, 0.01) << row.hz;
  }
}

// --- The shared options ---

TEST(SoundOptions, ParsedFromTheCommandLine) {
  CLI::App app;
  SoundOptions options;
  AddSoundOptions(app, options);
  app.parse("--gain -6 --lowpass --rate 48000 --float", false);
  EXPECT_DOUBLE_EQ(options.gainDb, -6.0);
  EXPECT_TRUE(options.lowpass);
  EXPECT_EQ(options.rateHz, 48'000u);
  EXPECT_TRUE(options.floatWav);
  EXPECT_NEAR(options.LinearGain(), 0.501, 0.001);

  CLI::App strict;
  SoundOptions rejected;
  AddSoundOptions(strict, rejected);
  EXPECT_THROW(strict.parse("--rate 100", false), CLI::ValidationError);
  EXPECT_EQ(SoundOptions{}.rateHz, 44'100u);
  EXPECT_DOUBLE_EQ(SoundOptions{}.gainDb, 0.0);
}

// --- The final conversion ---

struct ConversionCase {
  double gain;
  std::int32_t wide;  // the card's sum
  std::int16_t pcm;
  float floating;
};

TEST(OutputConversion, ScalesRoundsAndClipsOnceOnEveryPath) {
  const ConversionCase cases[] = {
      {1.0, 1234, 1234, 1234 / 32768.0f},
      {1.0, 40'000, 32767, 1.0f},  // past full scale: the rail
      {1.0, -40'000, -32768, -1.0f},
      {0.5, 40'000, 20'000, 20'000 / 32768.0f},  // headroom: half of a sum past 16 bits
      {0.5, 3, 2, 1.5f / 32768},                 // 1.5 rounds to even
      {0.5, 5, 2, 2.5f / 32768},                 // 2.5 too
      {0.5, -3, -2, -1.5f / 32768},
      {2.0, 20'000, 32767, 1.0f},  // gain into the rail
      {1e9, 1, 32767, 1.0f},       // far past int32 after the gain
      {1e9, -1, -32768, -1.0f},
  };
  for (const ConversionCase& c : cases) {
    const OutputConversion conversion(c.gain);
    // Runs of 19 samples cover the vector loops and the plain tail that follows them.
    const std::vector<std::int32_t> wide(19, c.wide);
    const std::vector<float> unit(19, static_cast<float>(c.wide) / 32768.0f);
    std::vector<std::int16_t> pcmFromWide(19), pcmFromFloat(19);
    std::vector<float> floatFromWide(19), floatFromFloat(19);
    conversion.Convert(wide.data(), wide.size(), pcmFromWide.data());
    conversion.Convert(unit.data(), unit.size(), pcmFromFloat.data());
    conversion.Convert(wide.data(), wide.size(), floatFromWide.data());
    conversion.Convert(unit.data(), unit.size(), floatFromFloat.data());
    for (std::size_t i = 0; i < wide.size(); ++i) {
      ASSERT_EQ(pcmFromWide[i], c.pcm) << c.gain << " x " << c.wide << " at " << i;
      ASSERT_EQ(pcmFromFloat[i], c.pcm) << c.gain << " x " << c.wide << " at " << i;
      ASSERT_EQ(floatFromWide[i], c.floating) << c.gain << " x " << c.wide << " at " << i;
      ASSERT_EQ(floatFromFloat[i], c.floating) << c.gain << " x " << c.wide << " at " << i;
    }
  }
}

// --- The real-time ring ---

TEST(AudioRing, CountsUnderrunsOnlyBetweenStartAndEnd) {
  AudioRing ring(8);
  std::vector<float> pulled(2 * 4);
  ring.Pull(pulled.data(), 4);  // before any sound: the start, not an underrun
  EXPECT_EQ(ring.Underruns(), 0u);
  const std::vector<float> frames = {1, -1, 2, -2, 3, -3};
  EXPECT_EQ(ring.Push(frames.data(), 3), 3u);
  ring.Pull(pulled.data(), 2);
  EXPECT_EQ(pulled[2], 2.0f);
  EXPECT_EQ(ring.Underruns(), 0u);
  ring.Pull(pulled.data(), 4);  // one queued, four wanted: silence after it, one underrun
  EXPECT_EQ(pulled[0], 3.0f);
  EXPECT_EQ(pulled[2], 0.0f);
  EXPECT_EQ(ring.Underruns(), 1u);
  EXPECT_EQ(ring.FramesPlayed(), 3u);
  ring.EndOfStream();
  ring.Pull(pulled.data(), 4);
  EXPECT_EQ(ring.Underruns(), 1u);
}

TEST(AudioRing, PushStopsAtCapacityAndWrapsAround) {
  AudioRing ring(4);
  std::vector<float> frames(2 * 6);
  for (std::size_t i = 0; i < frames.size(); ++i) frames[i] = static_cast<float>(i);
  EXPECT_EQ(ring.Push(frames.data(), 6), 4u);
  std::vector<float> pulled(2 * 3);
  ring.Pull(pulled.data(), 3);
  EXPECT_EQ(ring.Push(frames.data() + 8, 2), 2u);  // frames 4 and 5 into the freed slots
  ring.Pull(pulled.data(), 3);
  EXPECT_EQ(pulled, (std::vector<float>{6, 7, 8, 9, 10, 11}));
}

}  // namespace
}  // namespace host
