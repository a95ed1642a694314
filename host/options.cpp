// The zorbeline command line and the machine options it shares with the other commands.
#include "host/options.h"

namespace host {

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
  app.add_option("--seconds", o.seconds, "Stop after this many seconds of virtual time")
      ->check(CLI::NonNegativeNumber);
  app.add_option("--speed", o.speed, "Machine speed relative to a 486DX2-66 with local-bus VGA")
      ->check(CLI::Range(0.05, 100.0));
  app.add_option("--ultrasnd", o.ultrasnd, "The machine's ULTRASND (default 220,1,1,11,11; empty: no card)")
      ->type_name("PORT,DMA,DMA,IRQ,IRQ");
  app.add_option("--seed", o.seed, "Random seed of the program (default: from the clock)");
}

void AddZorbelineOptions(CLI::App& app, ZorbelineOptions& o) {
  o.showDir = DefaultShowDir();
  AddMachineOptions(app, o);
  app.add_option("--render", o.render,
                 "Offline: no window, no waits; write the displayed frames as PNGs and trace.tsv into DIR")
      ->type_name("DIR");
  app.add_option("--frames-every", o.framesEvery, "Offline: write only every N-th frame (trace.tsv keeps all)")
      ->check(CLI::PositiveNumber)
      ->type_name("N");
  app.add_flag("--fullscreen", o.window.fullscreen, "Start in borderless fullscreen (Alt+Enter or F11 toggles)");
  app.add_option("--scale", o.window.scale, "Window size: 320 x 240 times this")->check(CLI::Range(1, 16));
  app.add_flag("--integer-scale", o.window.integerScaling, "Whole-number scaling only, no filtering");
  app.add_option("--show-dir", o.showDir, "Folder with the module and data\\ (the emulated current directory)")
      ->capture_default_str();
  app.add_flag("--no-check", o.noCheck,
               "Start the machine without checking the show folder first, so a damaged file ends the show "
               "where the program reads it");
}

}  // namespace host
