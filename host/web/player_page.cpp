// The module page: the dropped or picked module played, its status shown, its keys.
#include "host/web/player_page.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "host/gf1play_keys.h"
#include "host/gf1play_song.h"
#include "host/song_play.h"
#include "host/web/page.h"
#include "host/web/page_pacing.h"
#include "host/web/web_sound.h"
#include "machine/gf1.h"
#include "machine/machine.h"
#include "player/player.h"

namespace host::web {

namespace {

// The listener's file lands here in the page's file system; the machine's current directory
// is its folder.
constexpr const char* kModuleFolder = "/modules";
constexpr const char* kModuleFile = "song";
constexpr machine::Nanoseconds kPaceInterval = 2 * machine::kMillisecond;
constexpr machine::Nanoseconds kStep = 5 * machine::kMillisecond;  // as gf1play's real time
constexpr machine::Nanoseconds kStatusEvery = 50 * machine::kMillisecond;
constexpr double kLongestSongSeconds = 3600;
constexpr double kDrainMs = 1000;

double Seconds(machine::Nanoseconds t) { return static_cast<double>(t) / machine::kSecond; }

// A key of the page as the terminal would have sent it, for gf1play's own key parser.
std::string TerminalBytes(const PageKey& key) {
  if (key.code == "ArrowLeft") return "\x1b[D";
  if (key.code == "ArrowRight") return "\x1b[C";
  if (key.code == "Escape") return "\x1b";
  if (key.key.size() == 1) return key.key;
  return {};
}

SongPlan PlanOf(const PlayerPageOptions& options) {
  SongPlan plan;
  plan.maxSeconds = kLongestSongSeconds;
  plan.separation = static_cast<std::int8_t>(options.separation);
  return plan;
}

// Loads the listener's file into a fresh machine and runs `body` with it; the load's error
// goes to the page. False when it did not load.
bool WithModule(const std::string& shownName, const std::function<void(machine::Machine&, player::Player&)>& body) {
  // The machine holds the 1 MiB address space: on the heap, not the page's small stack.
  const auto machine = std::make_unique<machine::Machine>();
  machine::Machine& m = *machine;
  m.DosServices().SetCurrentDirectory(kModuleFolder);
  bool loaded = false;
  m.RunProgram(Gf1PlayLayout(), [&] {
    player::Player p(m);
    const std::uint8_t error = LoadSong(p, kModuleFile, true);
    if (error != 0) {
      ShowMessage(shownName + ": " + player::Player::LoadErrorText(error));
      return;
    }
    loaded = true;
    body(m, p);
    p.FreeModule();
  });
  return loaded;
}

// Plays the loaded song in real time until it ends, the listener stops it or picks another.
void PlaySong(machine::Machine& m, player::Player& p, const PlayerPageOptions& options, const SongLength& length) {
  const unsigned rate = m.Card() != nullptr ? m.Card()->OutputRate() : 44'100;
  const bool withSound = OpenSound(rate);
  if (!withSound) ShowMessage("This browser offers no sound output; playing silently.");
  WebSoundSink sink(options.sound, withSound, 0);
  PagePacing pacing(sink, withSound);
  const auto pace = [&] {
    m.SetPacer(
        [&] {
          m.RenderSoundToNow();
          pacing.Hold(m.Now(), nullptr);
        },
        kPaceInterval);
  };
  SongPlay song(m, p, PlanOf(options));
  song.UseMap(length.map);
  m.RenderSoundToNow();  // what the card played during the load is not heard
  m.SetSoundSink(&sink);
  song.Start();
  pace();
  // A silent run holds no pacing: the song is moved on as fast as the machine goes.
  SongControls controls(p, song, [&](machine::Nanoseconds target) {
    m.SetPacer(nullptr, 0);
    song.RunSilentlyTo(target);
    pace();
  });
  const auto status = [&] {
    PlayStatus s = StatusOf(p);
    s.elapsedSeconds = Seconds(song.Position());
    s.totalSeconds = Seconds(length.total);
    ShowStatus(s, song.Ended());
  };

  while (NextKey()) {
  }  // keys typed before this song are not its
  PlayKeyParser keys;
  bool stop = false;
  machine::Nanoseconds lastStatus = m.Now() - kStatusEvery;
  while (!song.Ended() && !stop && !ModuleWaiting()) {
    song.Advance(kStep);
    while (const std::optional<PageKey> key = NextKey()) {
      if (!key->down) continue;
      for (const PlayKey& control : keys.Feed(TerminalBytes(*key))) {
        if (!controls.Apply(control) && control.kind == PlayKey::Kind::kQuit) stop = true;
      }
    }
    if (m.Now() - lastStatus >= kStatusEvery) {
      lastStatus = m.Now();
      status();
    }
  }
  song.Stop();
  m.SetPacer(nullptr, 0);
  m.RenderSoundToNow();
  status();
  pacing.Drain(ModuleWaiting() || stop ? 0 : kDrainMs, nullptr);
  m.SetSoundSink(nullptr);
  if (withSound) CloseSound();
}

// The song measured unheard in a machine of its own (as gf1play does), then played in a fresh
// one.
void PlayModule(const std::string& shownName, const PlayerPageOptions& options) {
  SongLength length;
  if (!WithModule(shownName,
                  [&](machine::Machine& m, player::Player& p) { length = MeasureSong(m, p, PlanOf(options)); })) {
    return;
  }
  WithModule(shownName, [&](machine::Machine& m, player::Player& p) { PlaySong(m, p, options, length); });
}

}  // namespace

int RunPlayerPage(const PlayerPageOptions& options) {
  const std::string path = std::string(kModuleFolder) + "/" + kModuleFile;
  for (;;) {
    const std::string name = WaitForModule(path);
    PlayModule(name, options);
  }
}

}  // namespace host::web
