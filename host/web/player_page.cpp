// The module page: the dropped or picked module played, its status shown, its keys.
#include "host/web/player_page.h"

#include <memory>
#include <optional>
#include <string>

#include "host/gf1play_song.h"
#include "host/web/page.h"
#include "host/web/page_pacing.h"
#include "host/web/web_sound.h"
#include "machine/gf1.h"
#include "machine/machine.h"
#include "player/load/load_frame.h"
#include "player/player.h"

namespace host::web {

namespace {

// The listener's file lands here in the page's file system; the machine's current directory
// is its folder.
constexpr const char* kModuleFolder = "/modules";
constexpr const char* kModuleFile = "song";
constexpr machine::Nanoseconds kPaceInterval = 2 * machine::kMillisecond;
constexpr machine::Nanoseconds kStep = 5 * machine::kMillisecond;
constexpr machine::Nanoseconds kStatusEvery = 50 * machine::kMillisecond;
constexpr double kLongestSongSeconds = 3600;
constexpr double kDrainMs = 1000;

// The page's keys as gf1play's controls.
std::optional<PlayKey> ControlOf(const std::string& code) {
  using Kind = PlayKey::Kind;
  if (code == "Space") return PlayKey{Kind::kPause};
  if (code == "ArrowLeft") return PlayKey{Kind::kPreviousOrder};
  if (code == "ArrowRight") return PlayKey{Kind::kNextOrder};
  if (code.size() == 6 && code.starts_with("Digit")) {
    const int digit = code[5] - '0';
    if (digit >= 0 && digit <= 9) return PlayKey{Kind::kToggleMute, digit == 0 ? 9u : static_cast<unsigned>(digit - 1)};
  }
  return std::nullopt;
}

// Loads and plays one module until it ends or another one is picked.
void PlayModule(const std::string& shownName, const PlayerPageOptions& options) {
  // The machine holds the 1 MiB address space: on the heap, not the page's small stack.
  const auto machine = std::make_unique<machine::Machine>();
  machine::Machine& m = *machine;
  m.DosServices().SetCurrentDirectory(kModuleFolder);
  m.RunProgram(Gf1PlayLayout(), [&] {
    player::Player p(m);
    const std::uint8_t error = LoadSong(p, kModuleFile, true);
    if (error != 0) {
      ShowMessage(shownName + ": " + player::LoadErrorText(error));
      return;
    }
    const unsigned rate = m.Card() != nullptr ? m.Card()->OutputRate() : 44'100;
    const bool withSound = OpenSound(rate, PagePacing::kFirstQueueFrames);
    if (!withSound) ShowMessage("This browser offers no sound output; playing silently.");

    WebSoundSink sink(options.sound, withSound, 0);
    PagePacing pacing(sink, withSound);
    m.RenderSoundToNow();  // what the card played during the load is not heard
    m.SetSoundSink(&sink);
    m.SetPacer(
        [&] {
          m.RenderSoundToNow();
          pacing.Hold(m.Now(), nullptr);
        },
        kPaceInterval);

    p.StartPlayback(255, static_cast<std::int8_t>(options.separation), true);
    machine::Nanoseconds lastStatus = m.Now() - kStatusEvery;
    RunSongToEnd(m, p, kLongestSongSeconds, kStep, [&] {
      while (const std::optional<PageKey> key = NextKey()) {
        if (!key->down) continue;
        if (const std::optional<PlayKey> control = ControlOf(key->code)) ApplyKey(p, *control);
      }
      if (m.Now() - lastStatus >= kStatusEvery) {
        lastStatus = m.Now();
        ShowStatus(StatusOf(p), -1);
      }
      return !ModuleWaiting();
    });
    ShowStatus(StatusOf(p), -1);
    p.StopPlayback();
    m.SetPacer(nullptr, 0);
    m.RenderSoundToNow();
    pacing.Drain(ModuleWaiting() ? 0 : kDrainMs, nullptr);
    m.SetSoundSink(nullptr);
    if (withSound) CloseSound();
    p.FreeModule();
  });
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
