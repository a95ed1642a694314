// gf1play's options through CLI11, and the checks CLI11 cannot make on its own.
#include "host/gf1play_options.h"

#include "host/gf1play_keys.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace host {

namespace {

constexpr const char* kHelpHint = " (gf1play --help lists the options)";

// A range check whose message gives the option's real range.
CLI::Validator Between(double low, double high, const std::string& unit) {
  std::ostringstream range;
  range << low << " to " << high << (unit.empty() ? "" : " " + unit);
  return CLI::Validator(
      [low, high, text = range.str()](std::string& value) -> std::string {
        double v = 0;
        try {
          std::size_t used = 0;
          v = std::stod(value, &used);
          if (used != value.size()) return "'" + value + "' is not a number";
        } catch (const std::exception&) {
          return "'" + value + "' is not a number";
        }
        if (!(v >= low && v <= high)) return value + " is outside " + text;
        return {};
      },
      range.str());
}

std::string OneLine(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

Gf1PlayCommandLine UsageError(const std::string& what) {
  Gf1PlayCommandLine c;
  c.outcome = Gf1PlayCommandLine::Outcome::kExit;
  c.exitCode = 2;
  c.text = "gf1play: " + OneLine(what) + kHelpHint;
  return c;
}

bool EndsWithSlash(const std::string& path) { return !path.empty() && path.back() == '/'; }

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

Gf1PlayCommandLine ParseGf1PlayCommandLine(int argc, const char* const* argv) {
  Gf1PlayCommandLine result;
  Gf1PlayOptions& o = result.options;
  CLI::App app{"gf1play: plays MOD, S3M and XM modules on the emulated PC's GF1 wavetable card"};
  std::string timer = "gus";
  std::optional<std::string> wav;
  std::optional<std::string> out;
  std::optional<std::string> format;
  std::optional<std::string> playlist;
  bool shuffle = false;

  app.add_option("files", o.files, "Module files (MOD, S3M or XM), played in turn");
  CLI::Option* infoOption =
      app.add_flag("--info", o.info, "Print each song's facts (with its duration) and its instruments and samples");
  CLI::Option* wavOption = app.add_option(
      "--wav", wav,
      "Render offline into this WAV file (- for a WAV stream on standard output; DIR/ for one file per module), "
      "from the start until the song ends (speed 0, or a row comes round again) or --max-seconds pass");
  CLI::Option* outOption = app.add_option(
      "--out", out,
      "Render offline into this file, WAV, FLAC, Ogg Vorbis or AIFF by its extension (.wav .flac .ogg .aiff); - for "
      "a WAV stream on standard output; DIR/ (created if missing) for one file per module, named after it");
  app.add_option("--format", format, "The format of files written into --out DIR/ (wav, flac, ogg, aiff; default wav)")
      ->check(CLI::IsMember({"wav", "flac", "ogg", "aiff"}));
  CLI::Option* startOption = app.add_option("--start", o.startSeconds,
                                            "Start this many seconds into the song (the song is run silently up to "
                                            "there, so every effect and tempo is as if played)")
                                 ->check(Between(0, 86'400, "seconds"));
  CLI::Option* startOrderOption =
      app.add_option("--start-order", o.startOrder, "Start where the song first reaches this order position (from 0)")
          ->check(Between(0, 255, ""));
  startOption->excludes(startOrderOption);
  app.add_option("--loops", o.loops,
                 "Play the song this many times through, following its own jumps back (default 1; 0: for ever, in "
                 "real time)")
      ->check(Between(0, 1000, ""));
  app.add_option("--fade", o.fadeSeconds, "Fade the end of the last loop out over this many seconds (default: off)")
      ->check(Between(0, 600, "seconds"));
  app.add_option("--playlist", playlist, "Play the modules listed in this file (one path a line, # comments) after "
                                         "those given on the command line");
  app.add_flag("--shuffle", shuffle, "Play the list in a random order");
  app.add_option("--timer", timer,
                 "Time base of the player's interrupt: gus (the card's timer 1, 1250 Hz; default) or pit (the "
                 "PC timer, 1000 Hz). Without a card IRQ the PC timer is used")
      ->check(CLI::IsMember({"gus", "pit"}));
  app.add_option("--separation", o.separation, "Stereo separation of the channels' default pans (default 36)")
      ->check(Between(-128, 127, ""));
  app.add_option("--max-seconds", o.maxSeconds, "Longest run of one module in seconds of music (default 1200)")
      ->check(Between(0.001, 86'400, "seconds"));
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

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    result.outcome = Gf1PlayCommandLine::Outcome::kExit;
    result.text = app.help();
    return result;
  } catch (const CLI::ParseError& e) {
    return UsageError(e.what());
  }
  o.pitTimer = timer == "pit";

  if (playlist) {
    std::ifstream in(*playlist);
    if (!in) return UsageError("--playlist " + *playlist + ": cannot be read");
    std::stringstream text;
    text << in.rdbuf();
    const std::vector<std::string> entries =
        PlaylistEntries(text.str(), std::filesystem::path(*playlist).parent_path().string());
    o.files.insert(o.files.end(), entries.begin(), entries.end());
  }
  if (o.files.empty()) return UsageError(playlist ? "the playlist lists no module" : "no module file given");
  if (shuffle) std::shuffle(o.files.begin(), o.files.end(), std::mt19937(std::random_device{}()));

  if (format && !out && !wav) return UsageError("--format goes with --out");
  if (wav || out) {
    const std::string target = wav ? *wav : *out;
    const std::string option = wav ? "--wav" : "--out";
    std::error_code ec;
    o.output = target;
    o.outputFolder = EndsWithSlash(target) || std::filesystem::is_directory(target, ec);
    if (wav) {
      if (format && *format != "wav") return UsageError("--wav writes WAV files; use --out for --format " + *format);
      o.outputFormat = SoundFileFormat::kWav;
    } else if (format) {
      o.outputFormat = *SoundFileFormatNamed(*format);
    } else if (!o.outputFolder && target != "-") {
      const auto byExtension = SoundFileFormatOfPath(target);
      if (!byExtension) return UsageError("--out " + target + ": name it .wav, .flac, .ogg or .aiff, or give --format");
      o.outputFormat = *byExtension;
    }
    if (target == "-" && o.outputFormat != SoundFileFormat::kWav) {
      return UsageError(option + " -: standard output takes a WAV stream only");
    }
    if (o.files.size() > 1 && !o.outputFolder && target != "-") {
      return UsageError(option + " " + target + " takes one module; give a folder (" + option +
                        " DIR/) for one file each, or - for one stream");
    }
    const std::string problem = SoundFileSpecProblem({o.outputFormat, o.sound.rateHz, o.sound.floatWav});
    if (!problem.empty()) return UsageError(option + " " + target + ": " + problem);
    if (o.loops == 0) return UsageError("--loops 0 plays for ever: in real time only, not with " + option);
  }
  return result;
}

}  // namespace host
