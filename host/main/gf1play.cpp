// gf1play: plays a MOD, S3M or XM module through the emulated PC's GF1 card, in real time
// with a status line, or offline into a WAV file, or prints the song's facts.
#include <CLI/CLI.hpp>

#include "host/gf1play_run.h"

int main(int argc, char** argv) {
  CLI::App app{"gf1play: plays a MOD, S3M or XM module on the emulated PC's GF1 wavetable card"};
  host::Gf1PlayOptions o;
  std::string timer = "gus";
  app.add_option("file", o.file, "The module file (MOD, S3M or XM)")->required();
  app.add_option("--wav", o.wav,
                 "Render offline into this WAV file, from the start until the song ends (it wraps, jumps "
                 "back or stops with speed 0) or --max-seconds pass");
  app.add_flag("--info", o.info, "Print the song's facts and its instruments and samples, then exit");
  app.add_option("--timer", timer,
                 "Time base of the player's interrupt: gus (the card's timer 1, 1250 Hz; default) or pit (the "
                 "PC timer, 1000 Hz). Without a card IRQ the PC timer is used")
      ->check(CLI::IsMember({"gus", "pit"}));
  app.add_option("--separation", o.separation, "Stereo separation of the channels' default pans (default 36)")
      ->check(CLI::Range(-128, 127));
  app.add_option("--max-seconds", o.maxSeconds, "Longest run in seconds of music (default 1200)")
      ->check(CLI::PositiveNumber);
  app.add_flag("--no-dma", o.noDma, "Upload the samples by port writes instead of DMA");
  app.add_option("--ultrasnd", o.ultrasnd,
                 "The card's settings as ULTRASND gives them (port,DMA1,DMA2,IRQ1,IRQ2); default: the "
                 "ULTRASND environment variable, else 220,1,1,11,11; an empty value means no card");
  host::AddSoundOptions(app, o.sound);
  app.footer(
      "Keys while playing: Space pause, Left/Right previous/next order, 1-9 and 0 mute or unmute "
      "channels 1-10, q or Escape quit.");
  CLI11_PARSE(app, argc, argv);
  o.pitTimer = timer == "pit";
  return host::RunGf1Play(o);
}
