// The zorbeline command's show: boots the machine, runs the show's DOS program in it and
// takes what it displays and plays either to the window and the sound device in real time,
// or offline to a folder (audio.wav from power-on, the frames as PNGs, trace.tsv) and to a
// video file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "host/options.h"
#include "host/sound_options.h"

namespace CLI {
class App;
}

namespace host {

struct ShowCommandOptions {
  std::string keys;                            // --keys "T:KEY-down,T:KEY-up,..."
  std::optional<std::filesystem::path> trace;  // real time: the trace with presentation times
  std::optional<std::filesystem::path> video;  // offline: a video file with sound
  std::string videoSize = "640x480";           // its size, one of VideoSettings::kSizes
  bool videoLossless = false;                  // its picture exactly, RGB
  SoundOptions sound;
};

void AddShowCommandOptions(CLI::App& app, ShowCommandOptions& options);

// Runs the show as the options say; returns the DOS program's exit code, or 1 when the host
// could not do its part (no show folder or a damaged one, no display, a file it could not
// write, a bad key script).
int RunShowCommand(const ZorbelineOptions& options, const ShowCommandOptions& show);

}  // namespace host
