// Offline rendering of one long module: seconds of music per CPU second for gf1play's WAV
// render (the whole command path: boot, load, play on the emulated card, WAV file), and in
// the same run for openmpt123 --render (default settings) and xmp -i linear on the same file.
// The other players run as child processes; their CPU time is their own (user + system).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/gf1play_run.h"
#include "tests/real_modules.h"

namespace {

namespace fs = std::filesystem;

const std::string kNoModule = std::string("no long module installed; ") + real_modules::kHowToInstall;

// The longest S3M of the installed module packages (7:40), then fallbacks.
const char* const kCandidates[] = {"stage3.s3m", "menu.s3m", "ramagard.s3m"};

// A private folder holding a copy of the module: openmpt123 writes its WAV beside its input.
struct Workspace {
  fs::path folder;
  fs::path module;
  double musicSeconds = 0;
  bool ok = false;

  Workspace() {
    for (const char* name : kCandidates) {
      const fs::path candidate = real_modules::Named(name);
      if (candidate.empty()) continue;
      folder = fs::temp_directory_path() / ("bench-playback-" + std::to_string(::getpid()));
      fs::create_directories(folder);
      module = folder / candidate.filename();
      fs::copy_file(candidate, module, fs::copy_options::overwrite_existing);
      ok = true;
      return;
    }
  }
  ~Workspace() {
    std::error_code ignored;
    if (!folder.empty()) fs::remove_all(folder, ignored);
  }
};

Workspace& Space() {
  static Workspace space;
  return space;
}

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double ChildrenCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  const auto seconds = [](const timeval& v) { return static_cast<double>(v.tv_sec) + v.tv_usec * 1e-6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Runs a command with its output thrown away; true when it exited with 0.
bool RunQuietly(const std::vector<std::string>& argv) {
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    std::FILE* null = std::fopen("/dev/null", "w");
    if (null != nullptr) {
      dup2(fileno(null), STDOUT_FILENO);
      dup2(fileno(null), STDERR_FILENO);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The length of the WAV data in seconds, from its header.
double WavSeconds(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> header(44);
  if (!in.read(header.data(), static_cast<std::streamsize>(header.size()))) return 0;
  const auto u32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(header[at]) |
                                      static_cast<unsigned char>(header[at + 1]) << 8 |
                                      static_cast<unsigned char>(header[at + 2]) << 16 |
                                      static_cast<unsigned char>(header[at + 3]) << 24);
  };
  const std::uint32_t byteRate = u32(28);
  return byteRate == 0 ? 0 : static_cast<double>(fs::file_size(path) - 44) / byteRate;
}

void Report(benchmark::State& state, double musicSeconds, double cpuSeconds) {
  state.counters["music_s"] = musicSeconds;
  state.counters["cpu_s"] = cpuSeconds;
  state.counters["music_s_per_cpu_s"] = cpuSeconds > 0 ? musicSeconds / cpuSeconds : 0;
}

void BM_Gf1playWav(benchmark::State& state) {
  Workspace& space = Space();
  if (!space.ok) {
    state.SkipWithError(kNoModule.c_str());
    return;
  }
  host::Gf1PlayOptions options;
  options.files = {space.module.string()};
  options.output = (space.folder / "gf1play.wav").string();
  double music = 0, cpu = 0;
  for (auto _ : state) {
    const double start = ProcessCpuSeconds();
    const int code = host::RunGf1Play(options);
    cpu = ProcessCpuSeconds() - start;
    state.SetIterationTime(cpu);
    if (code != 0) state.SkipWithError("gf1play failed");
    music = WavSeconds(*options.output);
  }
  Report(state, music, cpu);
}

void BM_ChildRender(benchmark::State& state, const std::vector<std::string>& argv, const fs::path& output) {
  Workspace& space = Space();
  if (!space.ok) {
    state.SkipWithError(kNoModule.c_str());
    return;
  }
  double music = 0, cpu = 0;
  for (auto _ : state) {
    const double start = ChildrenCpuSeconds();
    if (!RunQuietly(argv)) {
      state.SkipWithError(("could not run " + argv[0]).c_str());
      return;
    }
    cpu = ChildrenCpuSeconds() - start;
    state.SetIterationTime(cpu);
    music = WavSeconds(output);
  }
  Report(state, music, cpu);
}

void BM_Openmpt123Render(benchmark::State& state) {
  Workspace& space = Space();
  const fs::path output = space.module.string() + ".wav";
  BM_ChildRender(state, {"openmpt123", "--render", "--force", "-q", space.module.string()}, output);
}

void BM_XmpLinear(benchmark::State& state) {
  Workspace& space = Space();
  const fs::path output = space.folder / "xmp.wav";
  BM_ChildRender(state, {"xmp", "-i", "linear", "-q", "-o", output.string(), space.module.string()}, output);
}

BENCHMARK(BM_Gf1playWav)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Openmpt123Render)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_XmpLinear)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
