// gf1play's command line: every option with its help, the checks between options, the
// playlist file and the shuffle. A usage error is one line saying what is wrong and where
// the help is, and exit code 2.
#pragma once

#include <string>
#include <vector>

#include "host/gf1play_run.h"

namespace host {

struct Gf1PlayCommandLine {
  enum class Outcome { kRun, kExit };
  Outcome outcome = Outcome::kRun;
  int exitCode = 0;
  std::string text;      // the help (standard output) or the error line (standard error)
  Gf1PlayOptions options;
};

Gf1PlayCommandLine ParseGf1PlayCommandLine(int argc, const char* const* argv);

// The module paths of a playlist's text: one a line, blank lines and lines starting with #
// skipped, relative paths taken from `folder`.
std::vector<std::string> PlaylistEntries(const std::string& text, const std::string& folder);

}  // namespace host
