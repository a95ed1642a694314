// The commands' command lines: the show's usage errors as one line with exit code 2 and the
// option's real range, ULTRASND values the card can take, the key names a script may use;
// gf1play's gain against the show's.
#include <gtest/gtest.h>

#include <CLI/CLI.hpp>

#include <cstdio>
#include <sstream>

#include "host/command_line.h"
#include "host/gf1play_options.h"
#include "host/key_script.h"
#include "host/options.h"
#include "host/show_runner.h"

namespace host {
namespace {

struct Parsed {
  std::optional<int> exit;
  std::string error;
};

// `args` after the program's name, as main receives them.
std::vector<const char*> Argv(const char* program, const std::vector<std::string>& args) {
  std::vector<const char*> argv{program};
  for (const std::string& a : args) argv.push_back(a.c_str());
  return argv;
}

// Parses `args` with zorbeline's options; what it would print on standard error.
Parsed ParseZorbeline(const std::vector<std::string>& args, ShowCommandOptions* showOut = nullptr) {
  CLI::App app{"zorbeline"};
  ZorbelineOptions options;
  AddZorbelineOptions(app, options);
  ShowCommandOptions show;
  AddShowCommandOptions(app, show);
  const std::vector<const char*> argv = Argv("zorbeline", args);
  ::testing::internal::CaptureStderr();
  Parsed p;
  p.exit = ParseCommandLine(app, static_cast<int>(argv.size()), argv.data(), "zorbeline");
  p.error = ::testing::internal::GetCapturedStderr();
  if (showOut != nullptr) *showOut = show;
  return p;
}

// Parses `args` with gf1play's options.
Parsed ParseGf1play(const std::vector<std::string>& args, Gf1PlayOptions& options) {
  const std::vector<const char*> argv = Argv("gf1play", args);
  ::testing::internal::CaptureStderr();
  Parsed p;
  p.exit = ParseGf1PlayCommandLine(static_cast<int>(argv.size()), argv.data(), options);
  p.error = ::testing::internal::GetCapturedStderr();
  return p;
}

TEST(ShowCommandLine, UsageErrorsAreOneLineWithTheRealRangeAndExitCode2) {
  struct Case {
    std::vector<std::string> args;
    const char* what;  // the line between "zorbeline: " and the pointer to --help
  };
  const Case cases[] = {
      {{"--bogus"}, "The following argument was not expected: --bogus"},
      {{"--render"}, "--render: 1 required DIR missing"},
      {{"--seed", "abc"}, "--seed: 'abc' is not a whole number"},
      {{"--seed", "4294967296"}, "--seed: 4294967296 is outside 0 to 4294967295"},
      {{"--frames-every", "0"}, "--frames-every: 0 is outside 1 to 4294967295"},
      {{"--frames-every", "2.5"}, "--frames-every: '2.5' is not a whole number"},
      {{"--scale", "17"}, "--scale: 17 is outside 1 to 16"},
      {{"--speed", "0.01"}, "--speed: 0.01 is outside 0.05 to 100"},
      {{"--seconds", "-1"}, "--seconds: -1 is outside 0 to 1000000"},
      {{"--gain", "nan"}, "--gain: nan is outside -100 to 100"},  // it would make silence full scale
      {{"--ultrasnd", "220,1,1,99,11"}, "--ultrasnd: IRQ 99 is not one of 0 (none), 2, 3, 5, 7, 11, 12, 15"},
      {{"--keys", "1.0:esc"}, "--keys: \"esc\" does not end in -down or -up"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    const Parsed p = ParseZorbeline(c.args);
    EXPECT_EQ(p.exit, 2);
    EXPECT_EQ(p.error, std::string("zorbeline: ") + c.what + " (zorbeline --help lists the options)\n");
  }
  const Parsed fine = ParseZorbeline({"--seed", "7", "--scale", "2", "--ultrasnd", "", "--keys", "1:Left-down"});
  EXPECT_EQ(fine.exit, std::nullopt) << fine.error;
  EXPECT_EQ(fine.error, "");
}

TEST(CommandLines, Gf1playPlaysBelowTheShowsZeroDecibelsUnlessTold) {
  // The show leaves the card's sum as it is.
  ShowCommandOptions show;
  ASSERT_EQ(ParseZorbeline({}, &show).exit, std::nullopt);
  EXPECT_EQ(show.sound.gainDb, 0.0);

  // gf1play starts below it, and says so in its help.
  Gf1PlayOptions byDefault;
  ASSERT_EQ(ParseGf1play({"song.mod"}, byDefault).exit, std::nullopt);
  EXPECT_EQ(byDefault.sound.gainDb, kGf1PlayGainDb);
  EXPECT_LT(byDefault.sound.gainDb, show.sound.gainDb);
  Gf1PlayOptions forHelp;
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(ParseGf1play({"--help"}, forHelp).exit, 0);
  const std::string help = ::testing::internal::GetCapturedStdout();
  char shown[32];
  std::snprintf(shown, sizeof shown, "(default %g)", kGf1PlayGainDb);
  const std::size_t gain = help.find("--gain");
  ASSERT_NE(gain, std::string::npos);
  EXPECT_NE(help.find(shown, gain), std::string::npos) << help;
  EXPECT_EQ(help.back(), '\n');

  // An explicit 0 dB is the card's level exactly: a factor of one, nothing rounded away.
  Gf1PlayOptions told;
  ASSERT_EQ(ParseGf1play({"song.mod", "--gain", "0"}, told).exit, std::nullopt);
  EXPECT_EQ(told.sound.gainDb, 0.0);
  EXPECT_EQ(told.sound.LinearGain(), 1.0);
  Gf1PlayOptions louder;
  ASSERT_EQ(ParseGf1play({"song.mod", "--gain", "3.5"}, louder).exit, std::nullopt);
  EXPECT_EQ(louder.sound.gainDb, 3.5);
}

TEST(ShowCommandLine, UltrasndTakesFiveNumbersTheCardCanBeSetTo) {
  struct Case {
    const char* value;
    const char* problem;  // empty: taken
  };
  const Case cases[] = {
      {"", ""},  // no card
      {"220,1,1,11,11", ""},
      {"260,7,5,15,2", ""},
      {"240,0,0,0,0", ""},  // no DMA (port writes), no IRQ (the PC timer)
      {"220,1,1,11", "\"220,1,1,11\" is not PORT,DMA1,DMA2,IRQ1,IRQ2"},
      {"220,1,1,11,11,5", "\"220,1,1,11,11,5\" is not PORT,DMA1,DMA2,IRQ1,IRQ2"},
      {"220,one,1,11,11", "\"220,one,1,11,11\" is not PORT,DMA1,DMA2,IRQ1,IRQ2"},
      {"200,1,1,11,11", "port 200 is not one of 210, 220, 230, 240, 250, 260"},
      {"225,1,1,11,11", "port 225 is not one of"},
      {"220,2,1,11,11", "DMA 2 is not one of 0 (none), 1, 3, 5, 6, 7"},
      {"220,1,8,11,11", "DMA 8 is not one of"},
      {"220,1,1,4,11", "IRQ 4 is not one of 0 (none), 2, 3, 5, 7, 11, 12, 15"},
      {"220,1,1,11,16", "IRQ 16 is not one of"},
  };
  for (const Case& c : cases) {
    const std::string problem = UltrasndProblem(c.value);
    if (*c.problem == 0) {
      EXPECT_EQ(problem, "") << c.value;
    } else {
      EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << c.value << ": " << problem;
    }
  }
}

TEST(ShowCommandLine, EveryKeyNameListedIsOneAScriptTakes) {
  const std::string names = KnownKeyNames();
  EXPECT_EQ(names.rfind("esc, enter, A-Z, 0-9, F1-F10, F12, Keypad 0-9, ", 0), 0u) << names;
  std::istringstream list(names);
  std::string name;
  int tried = 0;
  while (std::getline(list, name, ',')) {
    if (name.front() == ' ') name.erase(0, 1);
    const std::size_t dash = name.find('-');
    if (dash != std::string::npos && dash > 0 && dash + 1 < name.size()) name.resize(dash);  // a range: its first key
    std::string error;
    EXPECT_TRUE(ParseKeyScript("1.5:" + name + "-down", &error)) << "\"" << name << "\": " << error;
    ++tried;
  }
  EXPECT_GT(tried, 40);
  std::string error;
  EXPECT_FALSE(ParseKeyScript("1.5:F11-down", &error));  // the hosts' fullscreen toggle
  EXPECT_NE(error.find("(keys: esc, enter"), std::string::npos) << error;
}

}  // namespace
}  // namespace host
