// Range checks with readable messages, and usage errors in one line.
#include "host/command_line.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>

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

}  // namespace

CLI::Validator NumberBetween(double low, double high, bool whole) {
  const std::string range = Written(low) + " to " + Written(high);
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

std::string UsageErrorLine(std::string_view program, std::string what) {
  std::replace(what.begin(), what.end(), '\n', ' ');
  while (!what.empty() && what.back() == ' ') what.pop_back();
  return std::string(program) + ": " + what + " (" + std::string(program) + " --help lists the options)";
}

std::optional<int> ParseCommandLine(CLI::App& app, int argc, const char* const* argv, std::string_view program) {
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::fputs(app.help().c_str(), stdout);
    return 0;
  } catch (const CLI::CallForAllHelp&) {
    std::fputs(app.help("", CLI::AppFormatMode::All).c_str(), stdout);
    return 0;
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "%s\n", UsageErrorLine(program, e.what()).c_str());
    return 2;
  }
  return std::nullopt;
}

}  // namespace host
