// gf1play: plays MOD, S3M and XM modules through the emulated PC's GF1 card, in real time
// with a status line, or offline into sound files, or prints the songs' facts.
#include "host/gf1play_options.h"
#include "host/gf1play_run.h"

int main(int argc, char** argv) {
  host::Gf1PlayOptions options;
  if (const auto exit = host::ParseGf1PlayCommandLine(argc, argv, options)) return *exit;
  return host::RunGf1Play(options);
}
