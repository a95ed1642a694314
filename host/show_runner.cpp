// The zorbeline command: its options and the show run in the window or offline.
#include "host/show_runner.h"

#include <CLI/CLI.hpp>

#include <cinttypes>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

#include "demo/show.h"
#include "demo/show_files.h"
#include "host/audio_output.h"
#include "host/audio_pacing.h"
#include "host/key_script.h"
#include "host/offline.h"
#include "host/pacing.h"
#include "host/render_progress.h"
#include "host/run.h"
#include "host/show_check.h"
#include "host/sound_file.h"
#include "host/time_limit.h"
#include "host/trace.h"
#include "host/video_export.h"
#include "host/window.h"

namespace host {

namespace {

// The program printed why its module did not load on its own console; the host's line on
// standard error names the file too, for whoever reads the log rather than the screen.
void ReportModuleFailure(const demo::Show& show) {
  const std::uint8_t result = show.ModuleLoadResult();
  if (result == 0) return;
  const char* message = demo::ModuleFailureMessage(result);
  const std::string module(demo::files::kModule);
  if (message) {
    std::fprintf(stderr, "zorbeline: %s: %s\n", module.c_str(), message);
  } else {
    std::fprintf(stderr, "zorbeline: %s: load error %u\n", module.c_str(), unsigned{result});
  }
}

// Runs the program; a run cut short by --seconds ends with exit code 0.
int RunUntilEnd(machine::Machine& m, demo::Show& show, double seconds) {
  return RunWithTimeLimit(m, seconds, [&] {
    const int code = demo::RunShow(m, show);
    ReportModuleFailure(show);
    return code;
  });
}

TraceFields ShowFields(demo::Show& show) {
  TraceFields f;
  f.order = show.Music().GetOrder();
  f.row = show.Music().GetRow();
  f.scene = show.Scene();
  return f;
}

std::string Seconds(machine::Nanoseconds t) {
  char text[32];
  std::snprintf(text, sizeof text, "%" PRId64 ".%09" PRId64, t / machine::kSecond, t % machine::kSecond);
  return text;
}

// The real-time trace: the offline trace's rows, each completed when its frame reaches the
// screen (the wall-clock second since the start, the virtual second of the sound heard then
// and the underruns so far). A frame left out keeps the first two empty. Frames are made on
// the machine's thread and presented on the window's.
class RealTimeTrace {
 public:
  explicit RealTimeTrace(const std::filesystem::path& path)
      : file_(std::fopen(path.c_str(), "w")), start_(WallSeconds()) {
    if (file_) std::fputs("frame\tseconds\torder\trow\tscene\tpresented\theard\tunderruns\n", file_);
  }
  ~RealTimeTrace() {
    WriteUpTo(std::nullopt, std::nullopt, std::nullopt, lastUnderruns_);
    if (file_) std::fclose(file_);
  }
  bool Ok() const { return file_ != nullptr; }

  void OnFrame(const machine::VgaFrame& frame, const TraceFields& fields) {
    const std::lock_guard<std::mutex> lock(mutex_);
    pending_.push_back({frame.number, frame.time, fields});
  }
  // Frame `number` is on the screen since the wall-clock second `wall`; `heard` is the virtual
  // time of the sound playing then (nullopt without sound).
  void Presented(std::uint64_t number, double wall, std::optional<machine::Nanoseconds> heard,
                 std::uint64_t underruns) {
    const std::lock_guard<std::mutex> lock(mutex_);
    lastUnderruns_ = underruns;
    WriteUpTo(number, wall - start_, heard, underruns);
  }

 private:
  struct Row {
    std::uint64_t number;
    machine::Nanoseconds time;
    TraceFields fields;
  };
  // Writes the rows up to frame `shown` (all of them without one); only that frame was shown.
  void WriteUpTo(std::optional<std::uint64_t> shown, std::optional<double> wall,
                 std::optional<machine::Nanoseconds> heard, std::uint64_t underruns) {
    std::size_t written = 0;
    for (const Row& r : pending_) {
      if (shown && r.number > *shown) break;
      ++written;
      if (!file_) continue;
      std::fprintf(file_, "%" PRIu64 "\t%s\t%d\t%d\t%d\t", r.number, Seconds(r.time).c_str(),
                   r.fields.order.value_or(0), r.fields.row.value_or(0), r.fields.scene.value_or(0));
      const bool isShown = shown && r.number == *shown;
      if (isShown && wall) std::fprintf(file_, "%.6f", *wall);
      std::fputc('\t', file_);
      if (isShown && heard) std::fputs(Seconds(*heard).c_str(), file_);
      std::fprintf(file_, "\t%" PRIu64 "\n", underruns);
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(written));
  }

  std::FILE* file_ = nullptr;
  double start_;
  std::mutex mutex_;
  std::vector<Row> pending_;
  std::uint64_t lastUnderruns_ = 0;
};

int RunOfflineShow(machine::Machine& m, demo::Show& show, const ZorbelineOptions& options,
                   const ShowCommandOptions& extra) {
  std::unique_ptr<OfflineFrameWriter> writer;
  if (options.render) {
    writer = std::make_unique<OfflineFrameWriter>(OfflineOptions{*options.render, options.framesEvery});
    if (!writer->Ok()) {
      std::fprintf(stderr, "zorbeline: %s\n", writer->Error().c_str());
      return 1;
    }
    writer->SetTraceFields([&show] { return ShowFields(show); });
  }
  const std::filesystem::path wavPath =
      options.render ? *options.render / "audio.wav" : std::filesystem::path(extra.video->string() + ".wav");
  SoundFileSink wav(extra.sound, SoundFileFormat::kWav);
  std::string error;
  if (!wav.Open(wavPath.string(), &error)) {
    std::fprintf(stderr, "zorbeline: %s\n", error.c_str());
    return 1;
  }
  m.SetSoundSink(&wav);
  VideoExport video;
  const std::optional<VideoSettings> videoSettings = VideoSettings::WithSize(extra.videoSize, extra.videoLossless);
  if (extra.video && (!videoSettings || !video.Open(extra.video->string() + ".picture.mkv", *videoSettings, &error))) {
    std::fprintf(stderr, "zorbeline: %s\n", videoSettings ? error.c_str() : "--video-size: not a size on offer");
    return 1;
  }
  RenderProgress progress(stderr);
  std::uint64_t frames = 0;
  const auto limit = static_cast<machine::Nanoseconds>(options.seconds * 1e9);
  m.Video().SetFrameSink([&](const machine::VgaFrame& frame) {
    if (writer) writer->OnFrame(frame);
    if (extra.video) video.OnFrame(frame);
    progress.Update(frame.time, ++frames);
    // The line ends before the run's own last words (the time limit's).
    if (limit > 0 && frame.time + machine::Vga::kRefreshPeriod > limit) progress.Done();
  });

  const int code = RunUntilEnd(m, show, options.seconds);
  progress.Done();

  m.Video().SetFrameSink(nullptr);
  m.RenderSoundToNow();
  m.SetSoundSink(nullptr);
  bool ok = wav.Finish();
  if (!ok) std::fprintf(stderr, "zorbeline: cannot write %s\n", wavPath.c_str());
  if (writer) {
    writer->Finish();
    if (!writer->Ok()) {
      std::fprintf(stderr, "zorbeline: %s\n", writer->Error().c_str());
      ok = false;
    }
  }
  if (extra.video) {
    if (!video.Finish(wavPath, *extra.video, &error)) {
      std::fprintf(stderr, "zorbeline: %s\n", error.c_str());
      ok = false;
    }
    if (!options.render) std::filesystem::remove(wavPath);
  }
  return ok ? code : 1;
}

int RunShowInWindow(machine::Machine& m, demo::Show& show, const ZorbelineOptions& options,
                    const ShowCommandOptions& extra) {
  Window window(options.window);
  if (!window.Ok()) {
    std::fprintf(stderr, "zorbeline: no display to show the show on (%s); --render DIR runs it offline\n",
                 window.Error().c_str());
    return 1;
  }
  std::fprintf(stderr, "zorbeline: %s\n", window.Describe().c_str());
  AudioOutput audio(extra.sound);
  std::string audioError;
  const bool withSound = audio.Open(&audioError);
  if (!withSound) std::fprintf(stderr, "zorbeline: %s; the show runs without sound\n", audioError.c_str());
  if (withSound) m.SetSoundSink(&audio);

  std::unique_ptr<RealTimeTrace> trace;
  if (extra.trace) {
    trace = std::make_unique<RealTimeTrace>(*extra.trace);
    if (!trace->Ok()) {
      std::fprintf(stderr, "zorbeline: cannot write %s\n", extra.trace->c_str());
      return 1;
    }
  }
  // The sound device's clock holds the machine back and times the picture; without sound,
  // the wall clock.
  AudioPacing audioPacing(m, audio);
  WallClockPacing wallClock;
  Pacing& pacing = withSound ? static_cast<Pacing&>(audioPacing) : wallClock;
  WindowHooks hooks;
  if (trace) {
    hooks.frameMade = [&](const machine::VgaFrame& frame) { trace->OnFrame(frame, ShowFields(show)); };
    hooks.presented = [&](std::uint64_t number, double wall, std::optional<machine::Nanoseconds> heard) {
      trace->Presented(number, wall, withSound ? heard : std::nullopt, audio.Underruns());
    };
  }
  const int code = RunInWindow(
      m, [&] { return RunUntilEnd(m, show, options.seconds); }, window, pacing, hooks);
  if (withSound) {
    m.RenderSoundToNow();
    m.SetSoundSink(nullptr);
    audio.Close();
  }
  return code;
}

}  // namespace

void AddShowCommandOptions(CLI::App& app, ShowCommandOptions& o) {
  app.add_option(
         "--keys", o.keys,
         "Key presses and releases at virtual times, e.g. \"30.0:esc-down,30.1:esc-up\"; the keys: " + KnownKeyNames())
      ->type_name("T:KEY-down|up,...")
      ->check(CLI::Validator(
          [](std::string& script) {
            std::string error;
            return ParseKeyScript(script, &error) ? std::string() : error;
          },
          ""));
  app.add_option("--trace", o.trace,
                 "Real time: write the trace with the wall-clock second each frame was presented and the "
                 "virtual second of the sound heard then")
      ->type_name("FILE");
  app.add_option("--video", o.video,
                 "Offline: write a video file with sound (needs the ffmpeg command); its extension names the "
                 "container (.mp4, .mkv)")
      ->type_name("OUT");
  app.add_option("--video-size", o.videoSize,
                 "The video's size, the picture upscaled by whole pixels to 4:3 (default 640x480)")
      ->check(CLI::IsMember(std::vector<std::string>(VideoSettings::kSizes.begin(), VideoSettings::kSizes.end())))
      ->type_name("640x480|960x720|1280x960");
  app.add_flag("--video-lossless", o.videoLossless,
               "The video's picture exactly (RGB, lossless x264): large files, for editing");
  AddSoundOptions(app, o.sound);
}

int RunShowCommand(const ZorbelineOptions& options, const ShowCommandOptions& extra) {
  std::string error;
  const auto keys = ParseKeyScript(extra.keys, &error);
  if (!keys) {
    std::fprintf(stderr, "zorbeline: --keys: %s\n", error.c_str());
    return 1;
  }
  if (extra.video && !VideoExport::FfmpegAvailable()) {
    std::fprintf(stderr, "zorbeline: --video needs the ffmpeg command, which is not installed\n");
    return 1;
  }
  if (!std::filesystem::is_directory(options.showDir)) {
    std::fprintf(stderr, "zorbeline: no show folder at %s (see --show-dir)\n", options.showDir.c_str());
    return 1;
  }
  if (!options.noCheck) {
    const std::vector<std::string> problems = CheckShowFolder(options.showDir);
    for (const std::string& problem : problems) std::fprintf(stderr, "zorbeline: %s\n", problem.c_str());
    if (!problems.empty()) return 1;
  }
  auto m = std::make_unique<machine::Machine>(options.Machine());
  m->DosServices().SetCurrentDirectory(options.showDir);
  ScheduleKeyScript(m->Keyboard(), *keys);
  demo::Show show(*m, demo::ShowOptions{options.seed});
  if (options.render || extra.video) {
    if (extra.trace)
      std::fprintf(stderr, "zorbeline: --trace is for runs in the window; --render writes DIR/trace.tsv\n");
    return RunOfflineShow(*m, show, options, extra);
  }
  return RunShowInWindow(*m, show, options, extra);
}

}  // namespace host
