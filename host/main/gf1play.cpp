// gf1play: plays MOD, S3M and XM modules through the emulated PC's GF1 card, in real time
// with a status line, or offline into sound files, or prints the songs' facts.
#include <cstdio>

#include "host/gf1play_options.h"
#include "host/gf1play_run.h"

int main(int argc, char** argv) {
  const host::Gf1PlayCommandLine line = host::ParseGf1PlayCommandLine(argc, argv);
  if (line.outcome == host::Gf1PlayCommandLine::Outcome::kExit) {
    std::fputs(line.text.c_str(), line.exitCode == 0 ? stdout : stderr);
    if (!line.text.empty() && line.text.back() != '\n') std::fputc('\n', line.exitCode == 0 ? stdout : stderr);
    return line.exitCode;
  }
  return host::RunGf1Play(line.options);
}
