// The show's offline exports as whole processes, the whole show each (--seed 7): the render
// with every frame as a PNG, and the video at each size, timed against the show's own length
// (how many times real time), with the video's bitrate.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/process_times.h"
#include "host/video_export.h"
#include "tests/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// The wall seconds a command took, or a negative value when it failed.
double RunTimed(const std::vector<std::string>& argv) {
  const bench_support::ProcessTimes times = bench_support::RunProcess(argv);
  return times.ok ? times.wall : -1;
}

// The virtual second of the last row of a render's trace.tsv: the show's length.
double TraceSeconds(const fs::path& trace) {
  std::ifstream in(trace);
  std::string line, last;
  while (std::getline(in, line)) {
    if (!line.empty()) last = line;
  }
  const std::size_t tab = last.find('\t');
  return tab == std::string::npos ? 0 : std::atof(last.c_str() + tab + 1);
}

void BM_RenderEveryFrameAsPng(benchmark::State& state) {
  const test_support::ScratchFolder space("bench-show-export");
  const fs::path folder = space.Path() / "render";
  double wall = 0, show = 0;
  std::size_t frames = 0;
  for (auto _ : state) {
    fs::remove_all(folder);
    wall = RunTimed({ZORBELINE_COMMAND, "--render", folder.string(), "--seed", "7"});
    if (wall < 0) {
      state.SkipWithError("zorbeline --render failed");
      return;
    }
    show = TraceSeconds(folder / "trace.tsv");
    frames = static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator{})) - 2;
  }
  state.counters["show_s"] = show;
  state.counters["wall_s"] = wall;
  state.counters["frames"] = static_cast<double>(frames);
  state.counters["x_real_time"] = wall > 0 ? show / wall : 0;
}
BENCHMARK(BM_RenderEveryFrameAsPng)->Unit(benchmark::kSecond)->Iterations(1);

// Argument: the size's place in VideoSettings::kSizes.
void BM_Video(benchmark::State& state) {
  if (!host::VideoExport::FfmpegAvailable()) {
    state.SkipWithError("no ffmpeg command");
    return;
  }
  const std::string size(host::VideoSettings::kSizes[static_cast<std::size_t>(state.range(0))]);
  const test_support::ScratchFolder space("bench-show-export");
  const fs::path video = space.Path() / "show.mp4";
  // The show's length from a render without frames, which takes no time to speak of.
  const fs::path render = space.Path() / "length";
  RunTimed({ZORBELINE_COMMAND, "--render", render.string(), "--seed", "7", "--frames-every", "1000000"});
  const double show = TraceSeconds(render / "trace.tsv");
  double wall = 0;
  for (auto _ : state) {
    wall = RunTimed({ZORBELINE_COMMAND, "--video", video.string(), "--video-size", size, "--seed", "7"});
    if (wall < 0) {
      state.SkipWithError("zorbeline --video failed");
      return;
    }
  }
  std::error_code ec;
  const auto bytes = static_cast<double>(fs::file_size(video, ec));
  state.SetLabel(size);
  state.counters["show_s"] = show;
  state.counters["wall_s"] = wall;
  state.counters["x_real_time"] = wall > 0 ? show / wall : 0;
  state.counters["mbit_per_s"] = show > 0 ? bytes * 8 / show / 1e6 : 0;
}
BENCHMARK(BM_Video)->DenseRange(0, 2)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
