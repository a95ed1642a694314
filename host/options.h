// The command line of `zorbeline`: the machine's and the host's options (the DOS program
// itself takes none).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <CLI/CLI.hpp>

#include "host/window.h"
#include "machine/machine.h"

namespace host {

struct ZorbelineOptions {
  bool testPattern = false;
  std::optional<std::filesystem::path> render;  // offline into this folder
  unsigned framesEvery = 1;
  double seconds = 0;  // stop after this much virtual time (0: when the program ends)
  WindowOptions window;
  double speed = 1.0;  // machine speed relative to the default 486DX2-66
  std::optional<std::string> ultrasnd;
  std::optional<std::uint32_t> seed;
  std::filesystem::path showDir;
  bool noCheck = false;  // skip the show folder's check before the machine starts

  machine::MachineOptions Machine() const;
};

// The longest --seconds: about eleven days of virtual time.
inline constexpr double kLongestSeconds = 1'000'000;

// Why an ULTRASND value is not one the machine's card can take ("IRQ 9 is not one of ..."),
// or empty when it is: five fields, a port of 210h to 260h and DMA channels and IRQ lines
// that the card has latch codes for, or 0 for none. The empty value (no card) is fine.
std::string UltrasndProblem(std::string_view value);

// The show's folder: the build's, or the installed one when the build's is not there.
std::filesystem::path DefaultShowDir();

// The options of the machine and the program in it (test pattern, seconds, speed, ULTRASND,
// seed): every host of the show takes them.
void AddMachineOptions(CLI::App& app, ZorbelineOptions& options);
// The machine's options and the desktop's: offline rendering, the window, the show folder.
void AddZorbelineOptions(CLI::App& app, ZorbelineOptions& options);

}  // namespace host
