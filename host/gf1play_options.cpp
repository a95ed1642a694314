// gf1play's options through CLI11, and the checks CLI11 cannot make on its own.
#include "host/gf1play_options.h"

#include "host/command_line.h"
#include "host/gf1play_keys.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <utility>

namespace host {

namespace {

constexpr const char* kProgram = "gf1play";

bool EndsWithSlash(const std::string& path) { return !path.empty() && path.back() == '/'; }

// What the command line gives that becomes options only together with the rest.
struct GivenOptions {
  std::string timer = "gus";
  std::optional<std::string> wav;
  std::optional<std::string> out;
  std::optional<std::string> format;
  std::optional<std::string> playlist;
  bool shuffle = false;
};

}  // namespace

std::vector<std::string> PlaylistEntries(const std::string& text, const std::string& folder) {
  std::vector<std::string> entries;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    line = line.substr(first);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
    const std::filesystem::path path(line);
    entries.push_back(path.is_absolute() || folder.empty() ? line : (std::filesystem::path(folder) / path).string());
  }
  return entries;
}

namespace {

// Completes `o` from what was given: the timer, the playlist's modules, the order, the output
// and its format. Returns what makes the options unusable together (a usage error), or empty.
std::string TakeTogether(const GivenOptions& given, Gf1PlayOptions& o) {
  o.pitTimer = given.timer == "pit";
  if (given.playlist) {
    std::ifstream in(*given.playlist);
    if (!in) return "--playlist " + *given.playlist + ": cannot be read";
    std::stringstream text;
    text << in.rdbuf();
    const std::vector<std::string> entries =
        PlaylistEntries(text.str(), std::filesystem::path(*given.playlist).parent_path().string());
    o.files.insert(o.files.end(), entries.begin(), entries.end());
  }
  if (o.files.empty()) return given.playlist ? "the playlist lists no module" : "no module file given";
  if (given.shuffle) std::shuffle(o.files.begin(), o.files.end(), std::mt19937(std::random_device{}()));

  if (given.format && !given.out && !given.wav) return "--format goes with --out";
  if (!given.wav && !given.out) return {};
  const std::string target = given.wav ? *given.wav : *given.out;
  const std::string option = given.wav ? "--wav" : "--out";
  std::error_code ec;
  o.output = target;
  o.outputFolder = EndsWithSlash(target) || std::filesystem::is_directory(target, ec);
  if (given.wav) {
    if (given.format && *given.format != "wav")
      return "--wav writes WAV files; use --out for --format " + *given.format;
    o.outputFormat = SoundFileFormat::kWav;
  } else if (given.format) {
    o.outputFormat = *SoundFileFormatNamed(*given.format);
  } else if (!o.outputFolder && target != "-") {
    const auto byExtension = SoundFileFormatOfPath(target);
    if (!byExtension) return "--out " + target + ": name it .wav, .flac, .ogg or .aiff, or give --format";
    o.outputFormat = *byExtension;
  }
  if (target == "-" && o.outputFormat != SoundFileFormat::kWav) {
    return option + " -: standard output takes a WAV stream only";
  }
  if (o.files.size() > 1 && !o.outputFolder && target != "-") {
    return option + " " + target + " takes one module; give a folder (" + option +
           " DIR/) for one file each, or - for one stream";
  }
  const std::string problem = SoundFileLayoutProblem({o.outputFormat, o.sound.rateHz, o.sound.floatWav});
  if (!problem.empty()) return option + " " + target + ": " + problem;
  if (o.loops == 0) return "--loops 0 plays for ever: in real time only, not with " + option;
  return {};
}

}  // namespace

std::optional<int> ParseGf1PlayCommandLine(int argc, const char* const* argv, Gf1PlayOptions& o) {
  CLI::App app{"gf1play: plays MOD, S3M and XM modules on the emulated PC's GF1 wavetable card"};
  GivenOptions given;
  app.add_option("files", o.files, "Module files (MOD, S3M or XM), played in turn");
  CLI::Option* infoOption =
      app.add_flag("--info", o.info, "Print each song's facts (with its duration) and its instruments and samples");
  CLI::Option* wavOption = app.add_option(
      "--wav", given.wav,
      "Render offline into this WAV file (- for a WAV stream on standard output; DIR/ for one file per module), "
      "from the start until the song ends (speed 0, or a row comes round again) or --max-seconds pass");
  CLI::Option* outOption = app.add_option(
      "--out", given.out,
      "Render offline into this file, WAV, FLAC, Ogg Vorbis or AIFF by its extension (.wav .flac .ogg .aiff); - for "
      "a WAV stream on standard output; DIR/ (created if missing) for one file per module, named after it");
  app.add_option("--format", given.format,
                 "The format of files written into --out DIR/ (wav, flac, ogg, aiff; default wav)")
      ->check(CLI::IsMember({"wav", "flac", "ogg", "aiff"}));
  CLI::Option* startOption = app.add_option("--start", o.startSeconds,
                                            "Start this many seconds into the song (the song is run silently up to "
                                            "there, so every effect and tempo is as if played)")
                                 ->check(SecondsBetween(0, 86'400));
  CLI::Option* startOrderOption =
      app.add_option("--start-order", o.startOrder, "Start where the song first reaches this order position (from 0)")
          ->check(NumberBetween(0, 255));
  startOption->excludes(startOrderOption);
  app.add_option("--loops", o.loops,
                 "Play the song this many times through, following its own jumps back (default 1; 0: for ever, in "
                 "real time)")
      ->check(NumberBetween(0, 1000));
  app.add_option("--fade", o.fadeSeconds, "Fade the end of the last loop out over this many seconds (default: off)")
      ->check(SecondsBetween(0, 600));
  app.add_option("--playlist", given.playlist,
                 "Play the modules listed in this file (one path a line, # comments) "
                 "after those given on the command line");
  app.add_flag("--shuffle", given.shuffle, "Play the list in a random order");
  app.add_option("--timer", given.timer,
                 "Time base of the player's interrupt: gus (the card's timer 1, 1250 Hz; default) or pit (the "
                 "PC timer, 1000 Hz). Without a card IRQ the PC timer is used")
      ->check(CLI::IsMember({"gus", "pit"}));
  app.add_option("--separation", o.separation, "Stereo separation of the channels' default pans (default 36)")
      ->check(NumberBetween(-128, 127));
  app.add_option("--max-seconds", o.maxSeconds, "Longest run of one module in seconds of music (default 1200)")
      ->check(SecondsBetween(0.001, 86'400));
  app.add_flag("--no-dma", o.noDma, "Upload the samples by port writes instead of DMA");
  app.add_option("--ultrasnd", o.ultrasnd,
                 "The card's settings as ULTRASND gives them (port,DMA1,DMA2,IRQ1,IRQ2); default: the "
                 "ULTRASND environment variable, else 220,1,1,11,11; an empty value means no card");
  AddSoundOptions(app, o.sound);
  infoOption->excludes(wavOption)->excludes(outOption);
  wavOption->excludes(outOption);
  std::string keys = "Keys while playing:";
  for (const std::string& line : PlayKeyHelp()) keys += "\n  " + line;
  app.footer(keys);

  if (const auto exit = ParseCommandLine(app, argc, argv, kProgram)) return exit;
  const std::string problem = TakeTogether(given, o);
  if (!problem.empty()) return ReportUsageError(kProgram, problem);
  return std::nullopt;
}

}  // namespace host
