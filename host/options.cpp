// The show's command line: the machine's options, which every host of the show takes, and
// the desktop's; the check of an ULTRASND value.
#include "host/options.h"

#include <array>
#include <charconv>
#include <vector>

#include "host/command_line.h"
#include "player/gus_config.h"

namespace host {

namespace {

// The DMA channels and IRQ lines the card can be set to (those with a latch code), and 0 for
// none, which the player takes as port writes and the PC timer.
template <std::size_t N>
std::string Usable(const std::array<std::uint8_t, N>& latchCodes) {
  std::string list = "0 (none)";
  for (std::size_t k = 1; k < N; ++k) {
    if (latchCodes[k] != 0) list += ", " + std::to_string(k);
  }
  return list;
}

std::vector<std::string_view> Fields(std::string_view value) {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    const std::size_t comma = value.find(',', start);
    fields.push_back(value.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) return fields;
    start = comma + 1;
  }
}

std::optional<unsigned> Number(std::string_view field, int base) {
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value, base);
  if (field.empty() || ec != std::errc{} || end != field.data() + field.size()) return std::nullopt;
  return value;
}

}  // namespace

std::string UltrasndProblem(std::string_view value) {
  if (value.empty()) return {};
  const std::vector<std::string_view> fields = Fields(value);
  const char* form = "is not PORT,DMA1,DMA2,IRQ1,IRQ2, five numbers such as 220,1,1,11,11 (empty: no card)";
  if (fields.size() != 5) return "\"" + std::string(value) + "\" " + form;
  const auto port = Number(fields[0], 16);
  if (!port) return "\"" + std::string(value) + "\" " + form;
  // The player reads the port's middle digit: 1 to 6 for 210h to 260h.
  if (*port < 0x210 || *port > 0x260 || *port % 0x10 != 0) {
    return "port " + std::string(fields[0]) + " is not one of 210, 220, 230, 240, 250, 260";
  }
  for (std::size_t k = 1; k < 5; ++k) {
    const bool dma = k <= 2;
    const auto number = Number(fields[k], 10);
    if (!number) return "\"" + std::string(value) + "\" " + form;
    const std::uint8_t latch = dma ? (*number < 8 ? player::GusConfig::DmaLatchTable[*number] : 0)
                                   : (*number < 16 ? player::GusConfig::IrqLatchTable[*number] : 0);
    if (*number != 0 && latch == 0) {
      return std::string(dma ? "DMA " : "IRQ ") + std::string(fields[k]) + " is not one of " +
             (dma ? Usable(player::GusConfig::DmaLatchTable) : Usable(player::GusConfig::IrqLatchTable));
    }
  }
  return {};
}

std::filesystem::path DefaultShowDir() {
  std::error_code ec;
  // An installed command finds its files beside itself (bin/../share/zorbeline), wherever
  // the installation was put, so an install with another prefix works too.
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const std::filesystem::path installed = self.parent_path().parent_path() / "share" / "zorbeline";
    if (std::filesystem::is_directory(installed, ec)) return installed;
  }
  const std::filesystem::path build = ZORBELINE_SHOW_DIR;
  if (std::filesystem::is_directory(build, ec)) return build;
  return ZORBELINE_INSTALLED_SHOW_DIR;
}

machine::MachineOptions ZorbelineOptions::Machine() const {
  machine::MachineOptions m;
  m.ultrasnd = ultrasnd;
  m.costScale = 1.0 / speed;
  return m;
}

void AddMachineOptions(CLI::App& app, ZorbelineOptions& o) {
  app.add_flag("--test-pattern", o.testPattern, "Run a test picture in the machine instead of the show");
  app.add_option("--seconds", o.seconds,
                 "Stop after this many seconds of virtual time (0, the default: when the program ends; the test "
                 "pattern offline: after 3 s)")
      ->check(NumberBetween(0, kLongestSeconds));
  app.add_option("--speed", o.speed, "Machine speed relative to a 486DX2-66 with local-bus VGA")
      ->check(NumberBetween(0.05, 100.0));
  app.add_option("--ultrasnd", o.ultrasnd,
                 "The machine's ULTRASND: port (210-260), DMA1, DMA2 (1, 3, 5, 6, 7; 0 none), IRQ1, IRQ2 (2, 3, "
                 "5, 7, 11, 12, 15; 0 none); default 220,1,1,11,11; empty: no card")
      ->type_name("PORT,DMA,DMA,IRQ,IRQ")
      ->check(CLI::Validator([](std::string& value) { return UltrasndProblem(value); }, ""));
  app.add_option("--seed", o.seed, "Random seed of the program (default: from the clock)")
      ->check(NumberBetween(0, 4'294'967'295.0, true));
}

void AddZorbelineOptions(CLI::App& app, ZorbelineOptions& o) {
  o.showDir = DefaultShowDir();
  AddMachineOptions(app, o);
  app.add_option("--render", o.render,
                 "Offline: no window, no waits; write the displayed frames as PNGs and trace.tsv into DIR")
      ->type_name("DIR");
  app.add_option("--frames-every", o.framesEvery, "Offline: write only every N-th frame (trace.tsv keeps all)")
      ->check(NumberBetween(1, 4'294'967'295.0, true))
      ->type_name("N");
  app.add_flag("--fullscreen", o.window.fullscreen, "Start in borderless fullscreen (Alt+Enter or F11 toggles)");
  app.add_option("--scale", o.window.scale, "Window size: 320 x 240 times this")->check(NumberBetween(1, 16, true));
  app.add_flag("--integer-scale", o.window.integerScaling, "Whole-number scaling only, no filtering");
  app.add_option("--show-dir", o.showDir, "Folder with the module and data\\ (the emulated current directory)")
      ->capture_default_str();
  app.add_flag("--no-check", o.noCheck,
               "Start the machine without checking the show folder first, so a damaged file ends the show "
               "where the program reads it");
}

}  // namespace host
