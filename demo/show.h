// The show as a DOS program: start-up (progress words, noise, the card settings, the module,
// mode 13h, the first pictures, the music, the first frame timer), the timeline of eight
// scenes and the closing fade, and its ends: `ExitDemo` after the fade or on Escape, the
// failure path when the module does not load.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "demo/frame_counters.h"
#include "machine/machine.h"
#include "pictures/font.h"
#include "pictures/picture.h"
#include "player/player.h"
#include "render3d/renderer.h"
#include "render3d/trig.h"
#include "video/palette.h"
#include "video/video.h"

namespace demo {

// What the show asks DOS for: a 25,000-byte stack and the largest heap it takes.
constexpr machine::ProgramLayout kShowLayout{48 * 1024, 25'000, 389'824};

// The exit code of the failure path: the module did not load.
constexpr int kModuleFailureExitCode = 1;

// The message the failure path prints for a LoadError ("File not found", ...); nullptr for
// values that have none.
const char* ModuleFailureMessage(std::uint8_t loadResult);

// The scene number of the closing fade, after scenes 1 to 8.
constexpr std::uint8_t kClosingScene = 9;

enum class ShowPhase : std::uint8_t {
  kNotStarted,
  kConsole,  // text mode: progress words, noise, card settings, module load
  kShow,     // mode 13h: from SetVideoMode to the end
  kEnded,    // after ExitDemo or the failure path
};

struct ShowOptions {
  // The random generator's seed; without one it is taken from the time of day, as the
  // program's start-up does on a real machine.
  std::optional<std::uint32_t> randomSeed;
};

// Every buffer of the show, allocated from the program's heap scene by scene.
struct ShowPages {
  machine::FarPointer OverlayPage, BackdropPage, NoisePage, WorkPage, LogoPage;
  machine::FarPointer BeatPage;  // LogoPage or BackdropPage, chosen each frame of scene 1
  machine::FarPointer HeightMap, LightMap, LightPage;
  machine::FarPointer ObjectPage, EnvTexture, ObjectBackdrop, FirstObject;
  std::uint32_t FirstObjectBytes = 0;
  machine::FarPointer WarpTableU, WarpTableV, WarpTexture;
  machine::FarPointer ScrollPicture, FramePage, ObjectTexture, SecondObject;
};

class Show {
 public:
  Show(machine::Machine& m, ShowOptions options = {});
  Show(const Show&) = delete;
  Show& operator=(const Show&) = delete;
  ~Show();

  // The program's entry. It never returns: every end leaves through the DOS exit call.
  [[noreturn]] void Main();

  // Where the show stands, for the host's trace and for tests: the scene whose frame loop
  // runs (or whose set-up is under way), 1 until scene 1's first frame, 9 for the fade.
  std::uint8_t Scene() const { return scene_; }
  ShowPhase Phase() const { return phase_; }
  player::Player& Music() { return *player_; }
  const FrameCounters& Counters() const { return counters_; }
  const video::Services& Hooks() const { return services_; }
  const ShowPages& Pages() const { return pages_; }
  // The LoadError of the module load: 0 until it has run and when it loaded.
  std::uint8_t ModuleLoadResult() const { return moduleLoadResult_; }

  // The normal end (after the fade, or on Escape): text mode, hooks undone, music stopped,
  // the banner, exit code 0. CheckEscape calls it when the Escape key is held.
  [[noreturn]] void ExitDemo();
  void CheckEscape();

 private:
  // Start-up and the failure path.
  void InitialiseModules();
  void StartUp();
  [[noreturn]] void FailurePath(std::uint8_t loadResult);
  void FillNoisePage();
  std::uint32_t SeedFromClock() const;

  // The timeline, scene by scene; each scene's set-up comes before its loop.
  [[noreturn]] void RunTimeline();
  void SceneNoiseAndStrips();  // 1
  void SetUpBumpLight();       // 1 -> 2
  void SceneBumpLight();       // 2
  void SetUpFirstObject();     // 2 -> 3
  void SceneFirstObject();     // 3
  void SetUpWarp();            // 3 -> 4
  void SceneWarp();            // 4
  void SetUpText();            // 4 -> 5
  void SceneFlashingWords();   // 5
  void SceneTitleWords();      // 6
  void SetUpFallingText();     // 6 -> 7
  void SceneFallingText();     // 7
  void SetUpSecondObject();    // 7 -> 8
  void SceneSecondObject();    // 8
  [[noreturn]] void ClosingFade();

  // Scene 1's per-frame pieces.
  void DrawScene1Strips(std::uint8_t order);
  void DrawScene1PairStrips();

  // Music readings: fresh calls each time, as the scene steps name them.
  std::uint8_t Order();
  std::uint8_t Row();
  std::uint8_t Level(std::uint16_t channel);
  std::uint16_t Random(std::uint16_t n);

  machine::FarPointer Allocate(std::uint32_t bytes, const char* what);
  void Release(machine::FarPointer& block, std::uint32_t bytes);
  // A 256 x 256 texture page whose last byte, which no loader fills, starts at 0.
  machine::FarPointer AllocateTexturePage(const char* what);
  void DrawCentred(std::size_t line);
  void InstallFrameTimer(machine::FarPointer handler);

  machine::Machine& m_;
  ShowOptions options_;
  video::Services services_;
  video::Palettes palettes_;
  pictures::PictureLoader pictureLoader_;
  pictures::Font font_;
  render3d::Trig trig_;
  std::unique_ptr<render3d::Renderer> renderer_;
  std::unique_ptr<player::Player> player_;
  FrameCounters counters_;
  ShowPages pages_;
  machine::FarPointer spinTickPointer_{};
  machine::FarPointer sceneTickPointer_{};

  std::uint32_t heapMark_ = 0;
  std::uint8_t moduleLoadResult_ = 0;
  std::uint8_t scene_ = 1;
  ShowPhase phase_ = ShowPhase::kNotStarted;
  // Scene 1's once-only loads, one per delayed picture.
  bool loadedSecondLogo_ = false;
  bool loadedTitle_ = false;
  bool loadedThirdLogo_ = false;
  // Scene 2's light path and scene 8's scroll.
  std::uint16_t lightPhase_ = 0;
  std::int16_t lightX_ = 0;
  std::int16_t lightY_ = 0;
  std::uint16_t scrollRow_ = 0;
  std::uint16_t scrollJitter_ = 0;
};

// Runs the show in the machine as a DOS program with the show's memory layout and returns
// its exit code. The show object outlives the program, so the host can read its scene and
// the player's position while it runs.
int RunShow(machine::Machine& m, Show& show);

// The credit banner printed at the normal end: one line of 38 characters.
inline constexpr std::string_view kCreditBanner = "zorbeline - thanks for watching - bye!";
static_assert(kCreditBanner.size() == 38);

}  // namespace demo
