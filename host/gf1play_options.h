// gf1play's command line: every option with its help, the checks between options, the
// playlist file and the shuffle. A usage error is one line saying what is wrong and where
// the help is, and exit code 2.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/gf1play_run.h"

namespace host {

// Reads gf1play's command line into `options`. Nullopt: play. Otherwise the exit code, with
// the help printed on standard output (0) or a usage error as one line on standard error (2).
std::optional<int> ParseGf1PlayCommandLine(int argc, const char* const* argv, Gf1PlayOptions& options);

// The module paths of a playlist's text: one a line, blank lines and lines starting with #
// skipped, relative paths taken from `folder`.
std::vector<std::string> PlaylistEntries(const std::string& text, const std::string& folder);

}  // namespace host
