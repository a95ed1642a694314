// gf1play: the machine booted with the card from ULTRASND, the module loaded with
// LoadModule, then --info, --wav or real-time play.
#include "host/gf1play_run.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "host/audio_output.h"
#include "host/gf1play_info.h"
#include "host/gf1play_keys.h"
#include "host/gf1play_song.h"
#include "host/gf1play_status.h"
#include "host/pacing.h"
#include "host/wav_writer.h"
#include "machine/machine.h"
#include "player/load/load_frame.h"
#include "player/player.h"

namespace host {

namespace {

constexpr machine::Nanoseconds kOfflineStep = 1 * machine::kMillisecond;
constexpr machine::Nanoseconds kOfflineRenderEvery = 50 * machine::kMillisecond;
constexpr machine::Nanoseconds kRealTimeStep = 5 * machine::kMillisecond;
constexpr machine::Nanoseconds kStatusEvery = 50 * machine::kMillisecond;
constexpr machine::Nanoseconds kPaceInterval = 2 * machine::kMillisecond;

unsigned TerminalWidth() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

int RenderWav(machine::Machine& m, player::Player& p, const Gf1PlayOptions& o) {
  WavSoundSink wav(o.sound);
  std::string error;
  if (!wav.Open(*o.wav, &error)) {
    std::fprintf(stderr, "gf1play: %s\n", error.c_str());
    return 1;
  }
  // The file starts at StartPlayback: what the card played before is let go.
  m.RenderSoundToNow();
  m.SetSoundSink(&wav);
  p.StartPlayback(255, static_cast<std::int8_t>(o.separation), !o.pitTimer);
  machine::Nanoseconds lastRender = m.Now();
  const SongRun run = RunSongToEnd(m, p, o.maxSeconds, kOfflineStep, [&] {
    if (m.Now() - lastRender >= kOfflineRenderEvery) {
      m.RenderSoundToNow();
      lastRender = m.Now();
    }
    return true;
  });
  m.RenderSoundToNow();
  p.StopPlayback();
  m.SetSoundSink(nullptr);
  const bool ok = wav.Finish();
  std::fprintf(stderr, "gf1play: %s: %.3f s%s, %llu frames at %u Hz\n", o.wav->c_str(),
               static_cast<double>(run.played) / machine::kSecond, run.songEnded ? "" : " (time limit)",
               static_cast<unsigned long long>(wav.FramesWritten()), o.sound.rateHz);
  if (!ok) {
    std::fprintf(stderr, "gf1play: writing %s failed\n", o.wav->c_str());
    return 1;
  }
  return 0;
}

int PlayRealTime(machine::Machine& m, player::Player& p, const Gf1PlayOptions& o) {
  AudioOutput audio(o.sound);
  std::string error;
  WallClockPacing wallClock;
  const bool sound = audio.Open(&error);
  if (sound) {
    m.RenderSoundToNow();
    m.SetSoundSink(&audio);
    m.SetPacer([&] { audio.Pace(m); }, kPaceInterval);
  } else {
    std::fprintf(stderr, "gf1play: %s; playing without sound\n", error.c_str());
    m.SetPacer([&] { wallClock.HoldUntil(m.Now()); }, kPaceInterval);
  }

  const bool statusLine = isatty(STDOUT_FILENO) != 0;
  TerminalKeys keys;
  p.StartPlayback(255, static_cast<std::int8_t>(o.separation), !o.pitTimer);
  machine::Nanoseconds lastStatus = m.Now() - kStatusEvery;
  const SongRun run = RunSongToEnd(m, p, o.maxSeconds, kRealTimeStep, [&] {
    bool keepGoing = true;
    for (const PlayKey& key : keys.Poll()) {
      if (key.kind == PlayKey::Kind::kQuit) keepGoing = false;
      ApplyKey(p, key);
    }
    if (statusLine && m.Now() - lastStatus >= kStatusEvery) {
      lastStatus = m.Now();
      std::printf("\r%s\x1b[K", FormatStatusLine(StatusOf(p), TerminalWidth() - 1).c_str());
      std::fflush(stdout);
    }
    return keepGoing;
  });
  (void)run;
  p.StopPlayback();
  m.SetPacer(nullptr, 0);
  if (sound) {
    m.RenderSoundToNow();
    m.SetSoundSink(nullptr);
    audio.Close();
  }
  if (statusLine) std::printf("\n");
  return 0;
}

}  // namespace

int RunGf1Play(const Gf1PlayOptions& o) {
  machine::MachineOptions machineOptions;
  if (o.ultrasnd) {
    machineOptions.ultrasnd = *o.ultrasnd;
  } else if (const char* env = std::getenv("ULTRASND")) {
    machineOptions.ultrasnd = std::string(env);
  }
  machine::Machine m(machineOptions);

  const std::filesystem::path path = std::filesystem::absolute(o.file);
  m.DosServices().SetCurrentDirectory(path.parent_path());
  const std::string dosName = path.filename().string();

  int code = 0;
  const int exitCode = m.RunProgram(Gf1PlayLayout(), [&] {
    player::Player p(m);
    const std::uint8_t error = LoadSong(p, dosName, !o.noDma);
    if (error != 0) {
      std::fprintf(stderr, "gf1play: %s: %s\n", o.file.c_str(), player::LoadErrorText(error));
      code = 1;
      return;
    }
    if (o.info) {
      std::fputs(FormatSongInfo(p).c_str(), stdout);
    } else if (o.wav) {
      code = RenderWav(m, p, o);
    } else {
      code = PlayRealTime(m, p, o);
    }
    p.FreeModule();
  });
  return code != 0 ? code : exitCode;
}

}  // namespace host
