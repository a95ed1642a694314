// The zorbeline command: its options and the show run in the window or offline.
#include "host/show_runner.h"

#include <CLI/CLI.hpp>
#include <SDL_video.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <vector>

#include "demo/show.h"
#include "demo/show_files.h"
#include "host/audio_output.h"
#include "host/key_script.h"
#include "host/offline.h"
#include "host/pacing.h"
#include "host/run.h"
#include "host/show_check.h"
#include "host/time_limit.h"
#include "host/trace.h"
#include "host/video_export.h"
#include "host/sound_file.h"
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
// window (the wall-clock second since the start, and the virtual second of the sound heard
// then). A frame that a newer one replaced before it was presented keeps both empty.
class RealTimeTrace {
 public:
  explicit RealTimeTrace(const std::filesystem::path& path)
      : file_(std::fopen(path.c_str(), "w")), start_(std::chrono::steady_clock::now()) {
    if (file_) std::fputs("frame\tseconds\torder\trow\tscene\tpresented\theard\n", file_);
  }
  ~RealTimeTrace() {
    WritePending(std::nullopt, std::nullopt);
    if (file_) std::fclose(file_);
  }
  bool Ok() const { return file_ != nullptr; }

  void OnFrame(const machine::VgaFrame& frame, const TraceFields& fields) {
    pending_.push_back({frame.number, frame.time, fields});
  }
  // The newest frame is on the screen now; `heard` is the virtual time of the sound playing
  // at this moment (nullopt without sound).
  void Presented(std::optional<machine::Nanoseconds> heard) {
    WritePending(std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count(), heard);
  }

 private:
  struct Row {
    std::uint64_t number;
    machine::Nanoseconds time;
    TraceFields fields;
  };
  void WritePending(std::optional<double> wall, std::optional<machine::Nanoseconds> heard) {
    if (!file_) return;
    for (std::size_t i = 0; i < pending_.size(); ++i) {
      const Row& r = pending_[i];
      std::fprintf(file_, "%" PRIu64 "\t%s\t%d\t%d\t%d\t", r.number, Seconds(r.time).c_str(),
                   r.fields.order.value_or(0), r.fields.row.value_or(0), r.fields.scene.value_or(0));
      const bool shown = wall && i + 1 == pending_.size();
      if (shown) std::fprintf(file_, "%.6f", *wall);
      std::fputc('\t', file_);
      if (shown && heard) std::fputs(Seconds(*heard).c_str(), file_);
      std::fputc('\n', file_);
    }
    pending_.clear();
  }

  std::FILE* file_ = nullptr;
  std::chrono::steady_clock::time_point start_;
  std::vector<Row> pending_;
};

// The sound device and what it has queued: the virtual time of the sound heard now is the end
// of what was written, less what waits in the ring and the device's own buffer.
class HeardClock : public machine::SoundSink {
 public:
  explicit HeardClock(AudioOutput& audio) : audio_(audio) {}
  void WriteFrames(const std::int16_t* interleaved, std::size_t frames, unsigned rateHz,
                   machine::Nanoseconds endTime) override {
    audio_.WriteFrames(interleaved, frames, rateHz, endTime);
    lastEnd_ = endTime;
  }
  machine::Nanoseconds Heard() const {
    const double waiting = static_cast<double>(audio_.QueuedFrames() + AudioOutput::kDeviceFrames) / audio_.DeviceRate();
    return lastEnd_ - static_cast<machine::Nanoseconds>(waiting * 1e9);
  }

 private:
  AudioOutput& audio_;
  machine::Nanoseconds lastEnd_ = 0;
};

// The display's refresh rate, or 60 when it is not known.
double DisplayRefreshHz() {
  SDL_DisplayMode mode{};
  if (SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0) return mode.refresh_rate;
  return 60.0;
}

// The show makes 70 frames a second and the display may take fewer: a present waits for the
// display's next refresh, so presenting every frame would hold the machine back to the
// display's rate. The newest frame goes out at most once per refresh, a little before the
// refresh is due, so a present waits only briefly and a frame that a newer one overtook is
// never presented.
class PresentGate {
 public:
  explicit PresentGate(double refreshHz) : interval_(std::chrono::duration<double>(0.75 / refreshHz)) {}
  bool Due() const { return Clock::now() - last_ >= interval_; }
  void Presented() { last_ = Clock::now(); }

 private:
  using Clock = std::chrono::steady_clock;
  std::chrono::duration<double> interval_;
  Clock::time_point last_{};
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
  if (extra.video && !video.Open(extra.video->string() + ".picture.mkv", &error)) {
    std::fprintf(stderr, "zorbeline: %s\n", error.c_str());
    return 1;
  }
  m.Video().SetFrameSink([&](const machine::VgaFrame& frame) {
    if (writer) writer->OnFrame(frame);
    if (extra.video) video.OnFrame(frame);
  });

  const int code = RunUntilEnd(m, show, options.seconds);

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
  AudioOutput audio(extra.sound);
  std::string audioError;
  const bool withSound = audio.Open(&audioError);
  if (!withSound) std::fprintf(stderr, "zorbeline: %s; the show runs without sound\n", audioError.c_str());
  HeardClock heard(audio);
  if (withSound) m.SetSoundSink(&heard);

  std::unique_ptr<RealTimeTrace> trace;
  if (extra.trace) {
    trace = std::make_unique<RealTimeTrace>(*extra.trace);
    if (!trace->Ok()) {
      std::fprintf(stderr, "zorbeline: cannot write %s\n", extra.trace->c_str());
      return 1;
    }
  }
  m.Video().SetFrameSink([&](const machine::VgaFrame& frame) {
    window.ShowFrame(frame);
    if (trace) trace->OnFrame(frame, ShowFields(show));
  });
  WallClockPacing wallClock;
  PresentGate presenter(DisplayRefreshHz());
  m.SetPacer(
      [&] {
        // The sound device's clock holds the machine back; without sound, the wall clock.
        if (withSound) {
          audio.Pace(m);
        } else {
          wallClock.HoldUntil(m.Now());
        }
        window.PumpEvents(m.Keyboard());
        if (window.CloseRequests() > 1) throw HostQuit();
        if (!presenter.Due()) return;
        const std::uint64_t before = window.FramesPresented();
        window.Present();
        presenter.Presented();
        if (trace && window.FramesPresented() != before) {
          trace->Presented(withSound ? std::optional(heard.Heard()) : std::nullopt);
        }
      },
      kPaceInterval);

  int code = 1;
  try {
    code = RunUntilEnd(m, show, options.seconds);
  } catch (const HostQuit&) {
    code = 1;
  }
  m.SetPacer(nullptr, 0);
  m.Video().SetFrameSink(nullptr);
  if (withSound) {
    m.RenderSoundToNow();
    m.SetSoundSink(nullptr);
    audio.Close();
  }
  return code;
}

}  // namespace

void AddShowCommandOptions(CLI::App& app, ShowCommandOptions& o) {
  app.add_option("--keys", o.keys,
                 "Key presses and releases at virtual times, e.g. \"30.0:esc-down,30.1:esc-up\"")
      ->type_name("T:KEY-down|up,...");
  app.add_option("--trace", o.trace,
                 "Real time: write the trace with the wall-clock second each frame was presented and the "
                 "virtual second of the sound heard then")
      ->type_name("FILE");
  app.add_option("--video", o.video, "Offline: write a video file with sound (needs the ffmpeg command)")
      ->type_name("OUT");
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
    if (extra.trace) std::fprintf(stderr, "zorbeline: --trace is for runs in the window; --render writes DIR/trace.tsv\n");
    return RunOfflineShow(*m, show, options, extra);
  }
  return RunShowInWindow(*m, show, options, extra);
}

}  // namespace host
