// How fast the GF1 card mixes: 14 and 32 busy voices (looping 8- and 16-bit samples at
// assorted pitches, pans and volumes, a ramp every 50 ms), measured as seconds of sound per
// CPU second, beside a plain memcpy of the same output size as the upper limit; and 8
// looping 8-bit voices under a player's traffic: 1250 timer interrupts a second, each
// reading the status and 8Fh and writing 45h twice, and new notes every 20 ms.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

#include "machine/gf1.h"
#include "machine/machine.h"
#include "tests/machine/gf1_fixture.h"

namespace {

using machine::testing::kBase;

class DiscardSink : public machine::SoundSink {
 public:
  void WriteFrames(const std::int32_t* interleaved, std::size_t frames, unsigned, machine::Nanoseconds) override {
    // The level shows the voices really sound (a stopped card would mix nothing).
    for (std::size_t i = 0; i < 2 * frames; i += 64) level_ += std::abs(interleaved[i]);
    samplesSeen_ += (2 * frames + 63) / 64;
  }
  double MeanLevel() const {
    return samplesSeen_ ? static_cast<double>(level_) / static_cast<double>(samplesSeen_) : 0;
  }
  std::uint64_t level_ = 0;
  std::uint64_t samplesSeen_ = 0;
};

// The card at 220h through the tests' register helpers; its sound goes to a sink that only
// measures it.
struct BusyCard : machine::testing::Gf1Bench {
  DiscardSink discard;
  int voices;

  explicit BusyCard(int n) : voices(n) {
    m->SetSoundSink(&discard);
    std::span<std::uint8_t> dram = m->Card()->CardMemory();
    // Bank 0: an 8-bit sample of 20,000 bytes; bank 1: a 16-bit one of 20,000 samples.
    for (int i = 0; i < 20'000; ++i) {
      const double s = std::sin(2 * std::numbers::pi * i / 97.0) + 0.3 * std::sin(2 * std::numbers::pi * i / 13.0);
      dram[i] = static_cast<std::uint8_t>(static_cast<std::int8_t>(s * 90));
      const auto w = static_cast<std::int16_t>(s * 23'000);
      dram[0x40000 + 2 * i] = static_cast<std::uint8_t>(w);
      dram[0x40000 + 2 * i + 1] = static_cast<std::uint8_t>(w >> 8);
    }
    Reg8(0x4C, 0x00);
    Reg8(0x4C, 0x01);
    Reg8(0x0E, static_cast<std::uint8_t>((n - 1) | 0xC0));
    m->OutByte(kBase, 0x09);
    Reg8(0x4C, 0x03);
    for (int v = 0; v < n; ++v) {
      const bool sixteen = v % 2 == 1;
      const std::uint32_t base = sixteen ? 0x40000 : 0;
      m->OutByte(kBase + 0x102, static_cast<std::uint8_t>(v));
      Reg8(0x00, 0x03);
      Address(0x02, (base + 1000) << 9);
      Address(0x04, (base + 19'000) << 9);
      Address(0x0A, (base + static_cast<std::uint32_t>(37 * v)) << 9);
      Reg16(0x01, static_cast<std::uint16_t>(300 + 97 * v));
      Reg16(0x09, static_cast<std::uint16_t>(0xC000 + 0x400 * (v % 12)));
      Reg8(0x0C, static_cast<std::uint8_t>(v % 16));
      Reg8(0x00, static_cast<std::uint8_t>(0x08 | (v % 3 == 0 ? 0x10 : 0) | (sixteen ? 0x04 : 0)));
    }
  }

  // One second of virtual time, with each voice's volume ramped every 50 ms as a player's
  // notes would.
  void PlaySecond() {
    for (int step = 0; step < 20; ++step) {
      for (int v = 0; v < voices; ++v) {
        m->OutByte(kBase + 0x102, static_cast<std::uint8_t>(v));
        Reg8(0x06, 0x1F);
        Reg8(0x07, 0xB0);
        Reg8(0x08, 0xE0);
        Reg8(0x0D, step % 2 ? 0x40 : 0x00);
      }
      m->Time().AdvanceTo(m->Now() + 50 * machine::kMillisecond);
      m->RenderSoundToNow();
    }
  }
};

const char* PathName(machine::Gf1::MixPath path) {
  switch (path) {
    case machine::Gf1::MixPath::kScalar:
      return "scalar";
    case machine::Gf1::MixPath::kSse2:
      return "SSE2";
    case machine::Gf1::MixPath::kAvx2:
      return "AVX2";
  }
  return "";
}

// Arguments: the voice count and the mixing path (0 scalar, 1 SSE2, 2 AVX2).
void CardMixing(benchmark::State& state) {
  BusyCard card(static_cast<int>(state.range(0)));
  const auto path = static_cast<machine::Gf1::MixPath>(state.range(1));
  if (path > machine::Gf1::BestMixPath()) {
    state.SkipWithError("this processor does not run that path");
    return;
  }
  card.m->Card()->SetMixPath(path);
  for (auto _ : state) card.PlaySecond();
  state.SetLabel(PathName(path));
  state.counters["sound_s_per_cpu_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["rate_hz"] = card.m->Card()->OutputRate();
  state.counters["mean_level"] = card.discard.MeanLevel();
}
BENCHMARK(CardMixing)->ArgsProduct({{14, 32}, {0, 1, 2}})->Unit(benchmark::kMillisecond);

// One second as a module player drives the card: a music tick every 25 interrupts restarts
// two voices (ramp down, new pitch and position, ramp up), and every interrupt acknowledges
// the timer the way the tick handler does.
void PlaySecondAsAPlayer(BusyCard& card, int& note) {
  constexpr machine::Nanoseconds kInterrupt = machine::kSecond / 1250;
  for (int interrupt = 0; interrupt < 1250; ++interrupt) {
    card.m->InByte(kBase + 0x006);
    card.Reg8(0x45, 0x00);
    card.Reg8(0x45, 0x04);
    if (interrupt % 25 == 5) {
      for (int k = 0; k < 2; ++k, ++note) {
        const int v = note % card.voices;
        card.m->OutByte(kBase + 0x102, static_cast<std::uint8_t>(v));
        card.Reg8(0x0D, 0x03);
        card.Reg8(0x06, 0x1F);
        card.Reg8(0x07, 0x40);
        card.Reg8(0x08, static_cast<std::uint8_t>(0xC0 + 8 * (note % 6)));
        card.Reg16(0x01, static_cast<std::uint16_t>(150 + 37 * (note % 19)));
        card.Address(0x0A, (static_cast<std::uint32_t>(1000 + 311 * (note % 50))) << 9);
        card.Reg8(0x0D, 0x00);
      }
    }
    card.m->OutByte(kBase + 0x103, 0x8F);
    card.m->InByte(kBase + 0x105);
    card.m->Time().AdvanceTo(card.m->Now() + kInterrupt);
  }
  card.m->RenderSoundToNow();
}

void CardUnderPlayerTraffic(benchmark::State& state) {
  BusyCard card(14);
  // Voices 8..13 stop, as a module of 8 channels leaves them; 0..7 play 8-bit loops.
  for (int v = 0; v < 14; ++v) {
    card.m->OutByte(kBase + 0x102, static_cast<std::uint8_t>(v));
    if (v >= 8) {
      card.Reg8(0x00, 0x03);
      card.Reg8(0x0D, 0x03);
    } else {
      card.Address(0x02, 1000 << 9);
      card.Address(0x04, 19'000 << 9);
      card.Address(0x0A, (static_cast<std::uint32_t>(1000 + 97 * v)) << 9);
      card.Reg8(0x00, 0x08);
    }
  }
  int note = 0;
  for (auto _ : state) PlaySecondAsAPlayer(card, note);
  state.counters["sound_s_per_cpu_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["mean_level"] = card.discard.MeanLevel();
}
BENCHMARK(CardUnderPlayerTraffic)->Unit(benchmark::kMillisecond);

// The same output size (one second of the card's stereo sums at its rate) copied with memcpy.
void MemcpyOfTheOutput(benchmark::State& state) {
  const unsigned rate = machine::Gf1::kVoiceRateHz / static_cast<unsigned>(state.range(0));
  std::vector<std::int32_t> from(2 * rate, 1);
  std::vector<std::int32_t> to(2 * rate);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), to.size() * sizeof(std::int32_t));
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.counters["sound_s_per_cpu_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(MemcpyOfTheOutput)->Arg(14)->Arg(32)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
