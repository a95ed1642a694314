// Module playback speed. Offline: gf1play's render against xmp -i linear, module by module
// over the installed test modules, as whole processes (start-up, load, render, file) rendering
// the same length of music, the two run in turn; each module's figure is the ratio of the
// median CPU times (user + system) of its runs, and the counters give the median over the
// modules. Real time: the CPU the machine, the player and the low-latency sound chain take per
// second of music, the chain's float frames going where the device's callback would take them.
#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/process_times.h"
#include "host/audio_chain.h"
#include "host/gf1play_song.h"
#include "host/song_play.h"
#include "machine/machine.h"
#include "player/player.h"
#include "tests/real_modules.h"
#include "tests/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

const std::string kNoModule = std::string("no test module installed; ") + real_modules::kHowToInstall;

using bench_support::ProcessTimes;
using bench_support::RunProcess;

// The length of a sound file in seconds (0 when it cannot be read).
double SoundSeconds(const fs::path& path) {
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (f == nullptr) return 0;
  sf_close(f);
  return info.samplerate > 0 ? static_cast<double>(info.frames) / info.samplerate : 0;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

constexpr int kRunsPerModule = 3;

void BM_Gf1playVsXmpLinear(benchmark::State& state) {
  const std::vector<fs::path> modules = real_modules::Installed({".mod", ".s3m", ".xm"});
  if (modules.empty()) {
    state.SkipWithError(kNoModule.c_str());
    return;
  }
  const test_support::ScratchFolder space("bench-playback");  // for the renders
  const std::string ours = (space.Path() / "gf1play.wav").string();
  const std::string theirs = (space.Path() / "xmp.wav").string();
  const auto gf1play = [&](const fs::path& module, int seconds) {
    return RunProcess({ZORBELINE_GF1PLAY, module.string(), "--max-seconds", std::to_string(seconds), "--wav", ours});
  };
  const auto xmp = [&](const fs::path& module, int seconds) {
    return RunProcess({"xmp", "-i", "linear", "-q", "-t", std::to_string(seconds), "-o", theirs, module.string()});
  };
  for (auto _ : state) {
    std::vector<double> cpuRatios, wallRatios;
    double oursCpu = 0, theirsCpu = 0, music = 0;
    std::printf("%-34s %7s %9s %9s %7s\n", "module", "music_s", "ours_cpu", "xmp_cpu", "speed");
    for (const fs::path& module : modules) {
      // The same music for both: as far as the shorter of the two natural lengths, in whole
      // seconds (xmp takes whole seconds).
      if (!gf1play(module, 1200).ok || !xmp(module, 1200).ok) {
        std::printf("%-34s not played by both\n", module.filename().c_str());
        continue;
      }
      const int seconds = static_cast<int>(std::min(SoundSeconds(ours), SoundSeconds(theirs)));
      if (seconds < 1) continue;
      std::vector<double> a, b, aw, bw;
      for (int run = 0; run < kRunsPerModule; ++run) {
        const ProcessTimes x = gf1play(module, seconds);
        const ProcessTimes y = xmp(module, seconds);
        if (!x.ok || !y.ok) break;
        a.push_back(x.cpu);
        b.push_back(y.cpu);
        aw.push_back(x.wall);
        bw.push_back(y.wall);
      }
      if (a.size() != kRunsPerModule || Median(a) <= 0) continue;
      cpuRatios.push_back(Median(b) / Median(a));
      wallRatios.push_back(Median(bw) / Median(aw));
      oursCpu += Median(a);
      theirsCpu += Median(b);
      music += seconds;
      std::printf("%-34s %7d %9.3f %9.3f %6.2fx\n", module.filename().c_str(), seconds, Median(a), Median(b),
                  cpuRatios.back());
    }
    state.counters["modules"] = static_cast<double>(cpuRatios.size());
    state.counters["music_s"] = music;
    state.counters["gf1play_cpu_s"] = oursCpu;
    state.counters["xmp_cpu_s"] = theirsCpu;
    // How many times as fast as xmp -i linear gf1play is: the median of the modules' ratios.
    state.counters["speed_x_cpu"] = Median(cpuRatios);
    state.counters["speed_x_wall"] = Median(wallRatios);
  }
}
BENCHMARK(BM_Gf1playVsXmpLinear)->Unit(benchmark::kSecond)->Iterations(1);

// --- Real time -------------------------------------------------------------------------------

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// What the real-time device's sink does with the card's frames, without the device: the
// low-latency chain to float frames at the device's rate.
class DeviceChainSink : public machine::SoundSink {
 public:
  explicit DeviceChainSink(unsigned deviceHz)
      : chain_(deviceHz, host::SoundOptions{}, host::Resampler::Quality::kLowLatency) {}
  void WriteFrames(const std::int32_t* interleaved, std::size_t frames, unsigned rateHz,
                   machine::Nanoseconds) override {
    block_.clear();
    chain_.Process(interleaved, frames, rateHz, block_);
    benchmark::DoNotOptimize(block_.data());
  }

 private:
  host::AudioChain chain_;
  std::vector<float> block_;
};

// A module of each format, played as gf1play plays it in real time: the machine paced every
// 2 ms (each pace renders the sound to now), the song advanced 5 ms at a time.
constexpr const char* kRealTimeModules[] = {"stage3.s3m", "in-game-music-1_reg.mod", "song5.xm"};
constexpr double kRealTimeSeconds = 60;

void BM_RealTimeCpu(benchmark::State& state) {
  const fs::path module = real_modules::Named(kRealTimeModules[state.range(0)]);
  if (module.empty()) {
    state.SkipWithError(kNoModule.c_str());
    return;
  }
  const auto deviceHz = static_cast<unsigned>(state.range(1));
  double cpu = 0;
  double music = 0;
  for (auto _ : state) {
    machine::Machine m(machine::MachineOptions{});
    m.DosServices().SetCurrentDirectory(module.parent_path());
    const double start = ProcessCpuSeconds();
    m.RunProgram(host::Gf1PlayLayout(), [&] {
      player::Player p(m);
      if (host::LoadSong(p, module.filename().string(), true) != 0) return;
      DeviceChainSink sink(deviceHz);
      host::SongPlay song(m, p, host::SongPlan{});
      m.RenderSoundToNow();
      m.SetSoundSink(&sink);
      m.SetPacer([&] { m.RenderSoundToNow(); }, 2 * machine::kMillisecond);
      song.Start();
      const machine::Nanoseconds from = m.Now();
      const auto limit = static_cast<machine::Nanoseconds>(kRealTimeSeconds * machine::kSecond);
      while (!song.Ended() && m.Now() - from < limit) song.Advance(5 * machine::kMillisecond);
      music = static_cast<double>(m.Now() - from) / machine::kSecond;
      m.SetPacer(nullptr, 0);
      m.RenderSoundToNow();
      m.SetSoundSink(nullptr);
      song.Stop();
      p.FreeModule();
    });
    cpu = ProcessCpuSeconds() - start;
    state.SetIterationTime(cpu);
  }
  state.SetLabel(module.filename().string() + " to " + std::to_string(deviceHz) + " Hz");
  state.counters["music_s"] = music;
  state.counters["cpu_ms_per_music_s"] = music > 0 ? 1000 * cpu / music : 0;
}
BENCHMARK(BM_RealTimeCpu)
    ->ArgsProduct({{0, 1, 2}, {44'100, 48'000}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
