// zorbeline: boots the emulated PC and runs the show in a window, or offline into a folder of
// frames and a trace; --test-pattern runs a small program that shows the machine's picture
// path instead.
#include <cstdio>
#include <memory>

#include <CLI/CLI.hpp>

#include "host/command_line.h"
#include "host/offline.h"
#include "host/options.h"
#include "host/pacing.h"
#include "host/run.h"
#include "host/show_runner.h"
#include "host/sound_file.h"
#include "host/test_pattern.h"
#include "host/window.h"
#include "machine/machine.h"

int main(int argc, char** argv) {
  CLI::App app{"zorbeline: the show, in its own emulated PC"};
  host::ZorbelineOptions options;
  host::AddZorbelineOptions(app, options);
  host::ShowCommandOptions show;
  host::AddShowCommandOptions(app, show);
  if (const auto exit = host::ParseCommandLine(app, argc, argv, "zorbeline")) return *exit;
  if (options.ultrasnd && options.ultrasnd->empty()) {
    std::fprintf(stderr, "zorbeline: --ultrasnd is empty: the machine has no sound card, so nothing is heard\n");
  }

  if (!options.testPattern) return host::RunShowCommand(options, show);

  auto m = std::make_unique<machine::Machine>(options.Machine());
  m->DosServices().SetCurrentDirectory(options.showDir);
  host::TestPatternOptions pattern;
  pattern.duration = static_cast<machine::Nanoseconds>(options.seconds * 1e9);

  if (options.render) {
    // Offline, a run needs an end of its own.
    if (pattern.duration == 0) pattern.duration = 3 * machine::kSecond;
    host::OfflineFrameWriter writer({*options.render, options.framesEvery});
    // audio.wav from power-on, as the show's render writes it.
    host::SoundFileSink wav(show.sound, host::SoundFileFormat::kWav);
    const std::string wavPath = (*options.render / "audio.wav").string();
    std::string error;
    if (writer.Ok() && !wav.Open(wavPath, &error)) {
      std::fprintf(stderr, "zorbeline: %s\n", error.c_str());
      return 1;
    }
    m->SetSoundSink(&wav);
    const int code = host::RunOffline(
        *m, host::TestPatternLayout(), [&] { host::RunTestPattern(*m, pattern); }, writer);
    m->RenderSoundToNow();
    m->SetSoundSink(nullptr);
    if (!writer.Ok()) {
      wav.Abandon();
      std::fprintf(stderr, "zorbeline: %s\n", writer.Error().c_str());
      return 1;
    }
    if (!wav.Finish(&error)) {
      std::fprintf(stderr, "zorbeline: %s\n", error.c_str());
      return 1;
    }
    std::fprintf(stderr, "zorbeline: %llu frames, %llu written to %s\n",
                 static_cast<unsigned long long>(writer.FramesSeen()),
                 static_cast<unsigned long long>(writer.FramesWritten()), options.render->c_str());
    return code;
  }

  host::Window window(options.window);
  if (!window.Ok()) {
    std::fprintf(stderr, "zorbeline: %s\n", window.Error().c_str());
    return 1;
  }
  std::fprintf(stderr, "zorbeline: %s\n", window.Describe().c_str());
  host::WallClockPacing pacing;
  return host::RunInWindow(
      *m, [&] { return m->RunProgram(host::TestPatternLayout(), [&] { host::RunTestPattern(*m, pattern); }); }, window,
      pacing);
}
