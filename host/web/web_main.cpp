// The web host's entry: the page's script passes the page ("show" or "player") and the
// address's query as a command line, read with the desktop's option code, so ?seed=7 is
// --seed 7 and a bad value gets the same message.
#include <CLI/CLI.hpp>

#include <sstream>
#include <string>
#include <vector>

#include "host/sound_options.h"
#include "host/web/page.h"
#include "host/web/player_page.h"
#include "host/web/show_page.h"

int main(int argc, char** argv) {
  CLI::App app{"zorbeline in a web page", "zorbeline"};
  app.require_subcommand(1);
  app.footer("In the page's address the options are a query: index.html?seed=7&speed=2 (a flag alone: ?fast).");

  host::web::ShowPageOptions show;
  CLI::App* showPage = app.add_subcommand("show", "The show");
  host::AddMachineOptions(*showPage, show.machine);
  // The page takes the output stage of the sound options (files have no place here).
  host::AddOutputStageOptions(*showPage, show.sound);
  showPage->add_flag("--integer-scale", show.integerScale, "Whole-number scaling only, no filtering");
  showPage->add_flag("--fast", show.fast, "Run the machine as fast as it can, without sound out (for checks)");
  showPage->add_option("--frames", show.keepFrames, "Hand these frames to the page (for checks)")->delimiter(',');
  showPage->add_option("--keep-sound", show.keepSoundSeconds, "Hand the first seconds of sound to the page")
      ->check(CLI::Range(0.0, 600.0));

  host::web::PlayerPageOptions player;
  CLI::App* playerPage = app.add_subcommand("player", "The module player");
  host::AddOutputStageOptions(*playerPage, player.sound);
  playerPage->add_option("--separation", player.separation, "Stereo separation of the channels' default pans")
      ->check(CLI::Range(-128, 127));

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // What the desktop prints for the same command line (the help, or one line of what is
    // wrong) goes on the page.
    std::ostringstream out;
    const int code = app.exit(e, out, out);
    host::web::ShowMessage(out.str());
    return code;
  }
  if (*showPage) return host::web::RunShowPage(show);
  return host::web::RunPlayerPage(player);
}
