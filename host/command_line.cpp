// Range checks with readable messages, and usage errors in one line.
#include "host/command_line.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace host {

namespace {

// A limit as a person writes it: 4294967295, 0.05, 1e+06 never.
std::string Written(double value) {
  char text[32];
  if (value == std::floor(value) && std::fabs(value) < 1e15) {
    std::snprintf(text, sizeof text, "%.0f", value);
  } else {
    std::snprintf(text, sizeof text, "%g", value);
  }
  return text;
}

CLI::Validator Between(double low, double high, bool whole, const std::string& unit) {
  const std::string range = Written(low) + " to " + Written(high) + (unit.empty() ? "" : " " + unit);
  return CLI::Validator(
      [low, high, whole, range](std::string& value) -> std::string {
        const char* kind = whole ? "a whole number" : "a number";
        double v = 0;
        try {
          std::size_t used = 0;
          v = std::stod(value, &used);
          if (used != value.size()) return "'" + value + "' is not " + kind;
        } catch (const std::exception&) {
          return "'" + value + "' is not " + kind;
        }
        if (whole && v != std::floor(v)) return "'" + value + "' is not " + kind;
        if (!(v >= low && v <= high)) return value + " is outside " + range;
        return {};
      },
      range);
}

// The help on standard output, ending its last line (a footer's last line has no break).
void PrintHelp(const std::string& help) {
  std::fputs(help.c_str(), stdout);
  if (!help.empty() && help.back() != '\n') std::fputc('\n', stdout);
}

}  // namespace

CLI::Validator NumberBetween(double low, double high, bool whole) { return Between(low, high, whole, ""); }

CLI::Validator SecondsBetween(double low, double high) { return Between(low, high, false, "seconds"); }

std::string UsageErrorLine(std::string_view program, std::string what) {
  std::replace(what.begin(), what.end(), '\n', ' ');
  while (!what.empty() && what.back() == ' ') what.pop_back();
  return std::string(program) + ": " + what + " (" + std::string(program) + " --help lists the options)";
}

int ReportUsageError(std::string_view program, std::string what) {
  std::fprintf(stderr, "%s\n", UsageErrorLine(program, std::move(what)).c_str());
  return 2;
}

std::optional<int> ParseCommandLine(CLI::App& app, int argc, const char* const* argv, std::string_view program) {
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    PrintHelp(app.help());
    return 0;
  } catch (const CLI::CallForAllHelp&) {
    PrintHelp(app.help("", CLI::AppFormatMode::All));
    return 0;
  } catch (const CLI::ParseError& e) {
    return ReportUsageError(program, e.what());
  }
  return std::nullopt;
}

}  // namespace host
