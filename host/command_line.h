// What the commands' option parsing shares: checks whose messages give an option's real
// range, and a parse that turns a usage error into one line on standard error and exit
// code 2.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace CLI {
class App;
class Validator;
}  // namespace CLI

namespace host {

// A number from `low` to `high`, the message naming that range ("0 is outside 1 to 16");
// with `whole`, a whole number.
CLI::Validator NumberBetween(double low, double high, bool whole = false);

// A number of seconds from `low` to `high`, the message naming that range with its unit
// ("-1 is outside 0 to 600 seconds").
CLI::Validator SecondsBetween(double low, double high);

// Parses the command line. Nullopt: go on. Otherwise the exit code, the help printed on
// standard output (0), or a usage error printed as one line on standard error (2):
// "PROGRAM: what is wrong (PROGRAM --help lists the options)".
std::optional<int> ParseCommandLine(CLI::App& app, int argc, const char* const* argv, std::string_view program);

// The one line of a usage error, as ParseCommandLine prints it (without the line break).
std::string UsageErrorLine(std::string_view program, std::string what);

// Prints a usage error found after the parse (a check between options) as ParseCommandLine
// prints its own; returns their exit code, 2.
int ReportUsageError(std::string_view program, std::string what);

}  // namespace host
