// gf1play: each module in a machine booted with the card from ULTRASND and loaded with
// LoadModule, then --info, the offline render or real-time play; the list of modules in
// turn, failures reported in one line each and skipped.
#include "host/gf1play_run.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>

#include "host/audio_output.h"
#include "host/gf1play_info.h"
#include "host/gf1play_keys.h"
#include "host/gf1play_song.h"
#include "host/gf1play_status.h"
#include "host/pacing.h"
#include "host/song_end_shaper.h"
#include "host/song_play.h"
#include "machine/machine.h"
#include "player/player.h"

namespace host {

namespace {

constexpr machine::Nanoseconds kOfflineStep = 1 * machine::kMillisecond;
constexpr machine::Nanoseconds kOfflineRenderEvery = 50 * machine::kMillisecond;
constexpr machine::Nanoseconds kRealTimeStep = 5 * machine::kMillisecond;
constexpr machine::Nanoseconds kStatusEvery = 50 * machine::kMillisecond;
constexpr machine::Nanoseconds kPaceInterval = 2 * machine::kMillisecond;

double Seconds(machine::Nanoseconds t) { return static_cast<double>(t) / machine::kSecond; }
machine::Nanoseconds FromSeconds(double s) { return static_cast<machine::Nanoseconds>(s * machine::kSecond); }

unsigned TerminalWidth() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

SongPlan PlanOf(const Gf1PlayOptions& o) {
  SongPlan plan;
  plan.loops = o.loops;
  plan.maxSeconds = o.maxSeconds;
  plan.separation = static_cast<std::int8_t>(o.separation);
  plan.cardTimer = !o.pitTimer;
  return plan;
}

// One line on standard error about a module.
void Report(const std::string& file, const std::string& what) {
  std::fprintf(stderr, "gf1play: %s: %s\n", file.c_str(), what.c_str());
}

void WarnOfTheEnd(const std::string& file, const SongPlay& song) {
  if (song.End() == SongEnd::kEndlessLoop) {
    Report(file, "a pattern loop that never finishes, cut after going round " +
                     std::to_string(SongEndWatch::kEndlessLoopRounds) + " times");
  }
}

// Runs `body` with the module loaded in a machine of its own; false (the reason reported)
// when it does not load. The body's result is stored in `code`. A file cut short is reported
// too, unless `quiet` (a second load of a file already reported).
bool WithModule(const Gf1PlayOptions& o, const std::string& file,
                const std::function<int(machine::Machine&, player::Player&)>& body, int& code, bool quiet = false) {
  std::error_code ec;
  if (std::filesystem::is_directory(file, ec)) {
    Report(file, "Is a directory");
    return false;
  }
  if (std::filesystem::exists(file, ec) && ::access(file.c_str(), R_OK) != 0) {
    Report(file, std::strerror(errno));
    return false;
  }
  machine::MachineOptions machineOptions;
  if (o.ultrasnd) {
    machineOptions.ultrasnd = *o.ultrasnd;
  } else if (const char* env = std::getenv("ULTRASND")) {
    machineOptions.ultrasnd = std::string(env);
  }
  machine::Machine m(machineOptions);
  const std::filesystem::path path = std::filesystem::absolute(file);
  m.DosServices().SetCurrentDirectory(path.parent_path());
  const std::string dosName = path.filename().string();

  bool loaded = false;
  code = 0;
  const int exitCode = m.RunProgram(Gf1PlayLayout(), [&] {
    player::Player p(m);
    const std::uint8_t error = LoadSong(p, dosName, !o.noDma);
    if (error != 0) {
      const std::string version = error == player::kUnknownVersion ? " (" + ModuleVersionText(p) + ")" : "";
      Report(file, player::Player::LoadErrorText(error) + version);
      return;
    }
    if (const std::string cut = CutShortText(p); !quiet && !cut.empty()) {
      Report(file, "cut short: " + cut + "; what is missing plays as silence");
    }
    loaded = true;
    code = body(m, p);
    p.FreeModule();
  });
  if (exitCode != 0) code = exitCode;
  return loaded;
}

// The song run unheard in a machine of its own, so the run that is heard starts from a
// machine as fresh as a plain render's (a song's end can leave a jump pending in its player).
std::optional<SongLength> MeasureFile(const Gf1PlayOptions& o, const std::string& file) {
  std::optional<SongLength> length;
  int code = 0;
  WithModule(
      o, file,
      [&](machine::Machine& m, player::Player& p) {
        length = MeasureSong(m, p, PlanOf(o));
        return 0;
      },
      code, /*quiet=*/true);
  return length;
}

// Moves a started song to --start or --start-order, unheard; false (reported) when the song
// does not get there.
bool SeekToStart(SongPlay& song, player::Player& p, const Gf1PlayOptions& o, const std::string& file) {
  if (o.startSeconds && *o.startSeconds > 0 && !song.RunSilentlyTo(FromSeconds(*o.startSeconds))) {
    char why[128];
    std::snprintf(why, sizeof why, "--start %.2f is past the end of the song (%.2f s)", *o.startSeconds,
                  Seconds(song.EndPosition()));
    Report(file, why);
    return false;
  }
  if (o.startOrder && *o.startOrder > 0 && !song.RunSilentlyToOrder(*o.startOrder)) {
    Report(file, "--start-order " + std::to_string(*o.startOrder) + ": the song never plays that order (it has " +
                     std::to_string(p.GetOrderCount()) + ")");
    return false;
  }
  return true;
}

// Where the fade ends and starts, in virtual time, from the song's clock now.
void PlaceFade(SongEndShaper& shaper, const SongPlay& song, machine::Machine& m, machine::Nanoseconds total,
               double fadeSeconds) {
  if (fadeSeconds <= 0 || total <= 0) return;
  const machine::Nanoseconds end = m.Now() + (total - song.Position());
  shaper.SetFade(end - FromSeconds(fadeSeconds), end);
}

// --- --info --------------------------------------------------------------------------------

int PrintInfo(const Gf1PlayOptions& o) {
  bool failed = false;
  bool first = true;
  for (const std::string& file : o.files) {
    int code = 0;
    const bool loaded = WithModule(
        o, file,
        [&](machine::Machine& m, player::Player& p) {
          SongPlan plan = PlanOf(o);
          plan.loops = 1;
          const SongLength length = MeasureSong(m, p, plan);
          if (length.end == SongEnd::kEndlessLoop)
            Report(file, "a pattern loop that never finishes: cut in the duration");
          if (!first) std::fputc('\n', stdout);
          if (o.files.size() > 1) std::printf("file: %s\n", file.c_str());
          std::fputs(FormatSongInfo(p, Seconds(length.total)).c_str(), stdout);
          return 0;
        },
        code);
    first = first && !loaded;
    failed |= !loaded || code != 0;
  }
  return failed ? 1 : 0;
}

// --- Offline render ------------------------------------------------------------------------

// Renders one loaded song into `sink`; returns the exit code.
int RenderSong(machine::Machine& m, player::Player& p, const Gf1PlayOptions& o, const std::string& file,
               const std::string& outName, machine::SoundSink& sink, std::uint64_t& framesBefore,
               const std::function<std::uint64_t()>& framesWritten) {
  const SongPlan plan = PlanOf(o);
  // Only a fade needs to know the end before it comes.
  machine::Nanoseconds total = 0;
  if (o.fadeSeconds > 0) {
    const std::optional<SongLength> length = MeasureFile(o, file);
    if (length) total = length->total;
  }

  SongPlay song(m, p, plan);
  // The file starts at StartPlayback (or the start asked for): what the card played before
  // is let go.
  m.RenderSoundToNow();
  song.Start();
  if (!SeekToStart(song, p, o, file)) {
    song.Stop();
    return 1;
  }
  const machine::Nanoseconds startPosition = song.Position();
  SongEndShaper shaper(sink);
  PlaceFade(shaper, song, m, total, o.fadeSeconds);
  m.RenderSoundToNow();
  m.SetSoundSink(&shaper);
  machine::Nanoseconds lastRender = m.Now();
  while (!song.Ended()) {
    song.Advance(kOfflineStep);
    if (m.Now() - lastRender >= kOfflineRenderEvery) {
      m.RenderSoundToNow();
      lastRender = m.Now();
    }
  }
  shaper.SetEnd(song.EndTime());
  m.RenderSoundToNow();
  m.SetSoundSink(nullptr);
  song.Stop();
  WarnOfTheEnd(file, song);
  const std::uint64_t frames = framesWritten() - framesBefore;
  framesBefore = framesWritten();
  std::fprintf(stderr, "gf1play: %s: %.3f s%s, %llu frames at %u Hz\n", outName.c_str(),
               Seconds(song.EndPosition() - startPosition), song.End() == SongEnd::kTimeLimit ? " (time limit)" : "",
               static_cast<unsigned long long>(frames), o.sound.rateHz);
  return 0;
}

// The name of a module's file in an output folder: its own name with the format's extension,
// numbered when two modules share a name.
std::string FolderFileName(const std::string& module, SoundFileFormat format, std::set<std::string>& used) {
  const std::string stem = std::filesystem::path(module).stem().string();
  std::string name = stem + SoundFileExtension(format);
  for (unsigned n = 2; !used.insert(name).second; ++n)
    name = stem + "-" + std::to_string(n) + SoundFileExtension(format);
  return name;
}

int RenderAll(const Gf1PlayOptions& o) {
  bool failed = false;
  // A single file or stream is one sink for every module; a folder gets one per module.
  std::unique_ptr<SoundFileSink> shared;
  std::uint64_t framesBefore = 0;
  std::set<std::string> usedNames;
  for (const std::string& file : o.files) {
    int code = 0;
    const bool loaded = WithModule(
        o, file,
        [&](machine::Machine& m, player::Player& p) {
          if (o.outputFolder) {
            std::error_code ec;
            std::filesystem::create_directories(*o.output, ec);
            if (ec) {
              Report(*o.output, ec.message());
              return 1;
            }
            const std::string outName =
                (std::filesystem::path(*o.output) / FolderFileName(file, o.outputFormat, usedNames)).string();
            SoundFileSink sink(o.sound, o.outputFormat);
            std::string error;
            if (!sink.Open(outName, &error)) {
              std::fprintf(stderr, "gf1play: %s\n", error.c_str());
              return 1;
            }
            std::uint64_t before = 0;
            const int result = RenderSong(m, p, o, file, outName, sink, before, [&] { return sink.FramesWritten(); });
            if (result != 0) {
              sink.Abandon();
              return result;
            }
            if (!sink.Finish(&error)) {
              std::fprintf(stderr, "gf1play: %s\n", error.c_str());
              return 1;
            }
            return 0;
          }
          if (!shared) {
            shared = std::make_unique<SoundFileSink>(o.sound, o.outputFormat);
            std::string error;
            if (!shared->Open(*o.output, &error)) {
              std::fprintf(stderr, "gf1play: %s\n", error.c_str());
              shared.reset();
              return 2;
            }
          }
          const std::string outName = *o.output == "-" ? "standard output" : *o.output;
          return RenderSong(m, p, o, file, outName, *shared, framesBefore, [&] { return shared->FramesWritten(); });
        },
        code);
    if (code == 2) return 1;  // the output itself cannot be written: nothing more to do
    failed |= !loaded || code != 0;
  }
  if (shared) {
    std::string error;
    if (failed && o.files.size() == 1) {
      shared->Abandon();
    } else if (!shared->Finish(&error)) {
      std::fprintf(stderr, "gf1play: %s\n", error.c_str());
      return 1;
    }
  }
  return failed ? 1 : 0;
}

// --- Real time -----------------------------------------------------------------------------

enum class FileAction { kNext, kPrevious, kQuit };

// The listener's side of real-time play: the device (shared by every module), the keys and
// the status line.
struct Listener {
  AudioOutput* audio = nullptr;  // null: no sound device
  TerminalKeys* keys = nullptr;
  bool statusLine = false;
  unsigned fileNumber = 0;
  unsigned fileCount = 0;
};

PlayStatus StatusWithSong(const player::Player& p, const SongPlay& song, machine::Nanoseconds total,
                          const Gf1PlayOptions& o, const Listener& listener) {
  PlayStatus s = StatusOf(p);
  s.fileNumber = listener.fileNumber;
  s.fileCount = listener.fileCount;
  s.elapsedSeconds = Seconds(song.Position());
  s.totalSeconds = o.loops == 0 ? 0 : Seconds(total);
  s.pass = song.Pass();
  s.passes = o.loops;
  if (listener.keys) s.pending = listener.keys->Parser().Pending();
  return s;
}

FileAction PlayRealTime(machine::Machine& m, player::Player& p, const Gf1PlayOptions& o, const std::string& file,
                        const Listener& listener, bool& failed) {
  const SongPlan plan = PlanOf(o);
  const SongLength length = MeasureFile(o, file).value_or(SongLength{});
  SongPlay song(m, p, plan);
  song.UseMap(length.map);

  WallClockPacing wallClock;
  std::unique_ptr<SongEndShaper> shaper;
  const auto pace = [&] {
    if (listener.audio) {
      m.SetPacer([&] { listener.audio->Pace(m); }, kPaceInterval);
    } else {
      m.SetPacer([&] { wallClock.HoldUntil(m.Now()); }, kPaceInterval);
    }
  };
  m.RenderSoundToNow();
  if (listener.audio) {
    shaper = std::make_unique<SongEndShaper>(*listener.audio);
    m.SetSoundSink(shaper.get());
  }
  song.Start();
  // A silent run holds no pacing: the song is moved on as fast as the machine goes.
  const auto runSilently = [&](machine::Nanoseconds target) {
    m.SetPacer(nullptr, 0);
    song.RunSilentlyTo(target);
    pace();
  };
  if (!SeekToStart(song, p, o, file)) {
    failed = true;
    song.Stop();
    m.SetSoundSink(nullptr);
    return FileAction::kNext;
  }
  pace();

  SongControls controls(p, song, runSilently);
  FileAction action = FileAction::kNext;
  bool quit = false;
  machine::Nanoseconds lastStatus = m.Now() - kStatusEvery;
  const auto clearLine = [&] {
    if (listener.statusLine) std::printf("\r\x1b[K");
  };
  while (!song.Ended() && !quit) {
    song.Advance(kRealTimeStep);
    if (shaper && !song.Paused()) PlaceFade(*shaper, song, m, length.total, o.loops == 0 ? 0 : o.fadeSeconds);
    for (const PlayKey& key : listener.keys ? listener.keys->Poll() : std::vector<PlayKey>{}) {
      if (controls.Apply(key)) continue;
      switch (key.kind) {
        case PlayKey::Kind::kNextFile:
          action = FileAction::kNext;
          quit = true;
          break;
        case PlayKey::Kind::kPreviousFile:
          action = FileAction::kPrevious;
          quit = true;
          break;
        case PlayKey::Kind::kHelp:
          if (listener.statusLine) {
            clearLine();
            for (const std::string& line : PlayKeyHelp()) std::printf("  %s\n", line.c_str());
            lastStatus = m.Now() - kStatusEvery;
          }
          break;
        case PlayKey::Kind::kQuit:
          action = FileAction::kQuit;
          quit = true;
          break;
        default:
          break;
      }
    }
    if (listener.statusLine && m.Now() - lastStatus >= kStatusEvery) {
      lastStatus = m.Now();
      const PlayStatus status = StatusWithSong(p, song, length.total, o, listener);
      std::printf("\r%s\x1b[K", FormatStatusLine(status, TerminalWidth() - 1).c_str());
      std::fflush(stdout);
    }
  }
  if (shaper && song.Ended()) shaper->SetEnd(song.EndTime());
  song.Stop();
  m.SetPacer(nullptr, 0);
  m.RenderSoundToNow();
  m.SetSoundSink(nullptr);
  if (listener.statusLine) std::printf("\n");
  WarnOfTheEnd(file, song);
  return action;
}

int PlayAll(const Gf1PlayOptions& o) {
  AudioOutput audio(o.sound);
  std::string error;
  const bool sound = audio.Open(&error);
  if (!sound) std::fprintf(stderr, "gf1play: %s; playing without sound\n", error.c_str());
  AskForPlayerPriority();
  TerminalKeys keys;
  Listener listener;
  listener.audio = sound ? &audio : nullptr;
  listener.keys = &keys;
  listener.statusLine = isatty(STDOUT_FILENO) != 0;
  listener.fileCount = static_cast<unsigned>(o.files.size());

  bool failed = false;
  std::size_t i = 0;
  while (i < o.files.size()) {
    listener.fileNumber = static_cast<unsigned>(i + 1);
    FileAction action = FileAction::kNext;
    int code = 0;
    const bool loaded = WithModule(
        o, o.files[i],
        [&](machine::Machine& m, player::Player& p) {
          bool songFailed = false;
          action = PlayRealTime(m, p, o, o.files[i], listener, songFailed);
          return songFailed ? 1 : 0;
        },
        code);
    failed |= !loaded || code != 0;
    if (action == FileAction::kQuit) break;
    if (action == FileAction::kPrevious) {
      i = i > 0 ? i - 1 : 0;
    } else {
      ++i;
    }
  }
  if (sound) audio.Close();
  return failed ? 1 : 0;
}

}  // namespace

int RunGf1Play(const Gf1PlayOptions& o) {
  if (o.info) return PrintInfo(o);
  if (o.output) return RenderAll(o);
  return PlayAll(o);
}

}  // namespace host
