// Start-up, the two ways out and the failure path of the show, and the helpers every scene
// uses: music readings, heap buffers and the frame-timer hook.
#include "demo/show.h"

#include <chrono>
#include <ctime>
#include <string>

#include "demo/frame_timer.h"
#include "demo/show_files.h"
#include "machine/page_geometry.h"
#include "render3d/triangle.h"

namespace demo {

namespace {

using machine::kPageBytes;
using machine::kTexturePageBytes;
constexpr std::uint16_t kTextMode = 0x0003;
constexpr std::uint16_t kGraphicsMode = 0x13;
constexpr std::uint8_t kEscapeScanCode = 1;
// Random(255) per byte: the generator's multiply and the store, in instructions.
constexpr std::uint64_t kNoiseInstructionsPerByte = 24;

}  // namespace

const char* ModuleFailureMessage(std::uint8_t loadResult) {
  // clang-format off
  switch (loadResult) {
    case 1: return "File not found";
    case 2: return "File read error";
    case 3: return "Out of memory";
    case 4: return "Unknown module format";
    case 5: return "Unknown module version";
    default: return nullptr;
  }
  // clang-format on
}

Show::Show(machine::Machine& m, ShowOptions options)
    : m_(m),
      options_(options),
      services_(m),
      renderer_(std::make_unique<render3d::Renderer>()),
      player_(std::make_unique<player::Player>(m)) {
  spinTickPointer_ = m_.Processor().RegisterHandler("SpinTick", [this] { SpinTick(m_, services_, counters_); });
  sceneTickPointer_ =
      m_.Processor().RegisterHandler("SceneTick", [this] { SceneTick(m_, services_, *player_, counters_); });
}

Show::~Show() = default;

void Show::Main() {
  phase_ = ShowPhase::kConsole;
  StartUp();
  RunTimeline();
}

void Show::InitialiseModules() {
  // The run-time support's coprocessor check always passes on this machine; the video-mode
  // and picture modules have nothing to do; the hooks' TimerHooked starts false.
  services_.TimerHooked = false;
  render3d::InitTrig(m_, trig_);
  render3d::InitRenderer(*renderer_);
}

void Show::StartUp() {
  machine::Dos& dos = m_.DosServices();
  InitialiseModules();
  services_.TimerHooked = false;
  heapMark_ = m_.Rtl().Mark();
  pages_.OverlayPage = Allocate(kPageBytes, "OverlayPage");
  pages_.BackdropPage = Allocate(kPageBytes, "BackdropPage");
  pages_.NoisePage = Allocate(kPageBytes, "NoisePage");
  pages_.WorkPage = Allocate(kPageBytes, "WorkPage");
  pages_.LogoPage = Allocate(kPageBytes, "LogoPage");
  services_.InstallKeyboard();
  dos.WriteConsole("eat mem");
  dos.WriteConsole("/calc");
  m_.Rtl().Randomize(options_.randomSeed ? *options_.randomSeed : SeedFromClock());
  FillNoisePage();
  dos.WriteConsole("/init sound");
  player_->SetGusIrq(player_->GetUltrasndIrq());
  player_->SetGusDma(player_->GetUltrasndDma());
  player_->SetGusPort(player_->GetUltrasndPort());
  dos.WriteConsole("/load module");
  moduleLoadResult_ = player_->LoadModule(files::kModule, 0, false);
  // The player plays a module whose file ends early; the show's own module must be whole, so
  // one that is not fails as the short read it is.
  if (moduleLoadResult_ == 0 && player_->CurrentSong().MissingBytes != 0) moduleLoadResult_ = player::kFileReadError;
  dos.WriteConsole("/start sonz");
  if (moduleLoadResult_ != 0) FailurePath(moduleLoadResult_);

  phase_ = ShowPhase::kShow;
  video::SetVideoMode(m_, kGraphicsMode);
  video::LoadBlock(m_, files::kStartPalette, palettes_.WorkPalette, 768, 0);
  video::LoadBlock(m_, files::kScalePalette, palettes_.SourcePalette, 768, 0);
  pictures::LoadPicture(m_, pictureLoader_, files::kBackdrop, pages_.BackdropPage, kPageBytes, false);
  video::ZeroDwords(m_, pages_.BackdropPage, 160);
  video::ShowWorkPalette(m_, palettes_);
  pictures::LoadPicture(m_, pictureLoader_, files::kFirstLogo, pages_.LogoPage, kPageBytes, false);
  pictures::LoadPicture(m_, pictureLoader_, files::kFirstOverlay, pages_.OverlayPage, kPageBytes, false);
  player_->StartPlayback(255, 36, true);
  InstallFrameTimer(spinTickPointer_);
  loadedSecondLogo_ = loadedTitle_ = loadedThirdLogo_ = false;
}

void Show::FillNoisePage() {
  std::uint8_t* noise = m_.Mem().Pointer(pages_.NoisePage.ToLinear());
  for (std::uint32_t offset = 0; offset < kPageBytes; ++offset) {
    noise[offset] = static_cast<std::uint8_t>(Random(255));
  }
  m_.Charge(machine::CostKind::kInstruction, kPageBytes * kNoiseInstructionsPerByte);
}

// As the DOS time of day packs it: hours and minutes in the high word, seconds and
// hundredths in the low one.
std::uint32_t Show::SeedFromClock() const {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  const auto hundredths = static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000 / 10);
  return (static_cast<std::uint32_t>(local.tm_hour) << 24) | (static_cast<std::uint32_t>(local.tm_min) << 16) |
         (static_cast<std::uint32_t>(local.tm_sec) << 8) | hundredths;
}

void Show::ExitDemo() {
  video::CallVideoBios(m_, kTextMode);
  // The show's IRQ 0 hook comes off before the player's, the reverse of how they went on,
  // so vector 8 ends as it was before the show.
  if (services_.TimerHooked) services_.RestoreTimer();
  player_->StopPlayback();
  player_->FreeModule();
  m_.DosServices().WriteConsole(std::string(kCreditBanner) + "\r\n\r\n");
  services_.RestoreKeyboard();
  phase_ = ShowPhase::kEnded;
  m_.DosServices().Exit(0);
}

void Show::CheckEscape() {
  if (services_.KeyDown[kEscapeScanCode] != 0) ExitDemo();
}

void Show::FailurePath(std::uint8_t loadResult) {
  services_.RestoreKeyboard();
  if (services_.TimerHooked) services_.RestoreTimer();
  player_->StopPlayback();
  player_->FreeModule();
  m_.Rtl().Release(heapMark_);
  video::CallVideoBios(m_, kTextMode);
  if (const char* message = ModuleFailureMessage(loadResult)) {
    m_.DosServices().WriteConsole(std::string(message) + "\r\n");
  }
  phase_ = ShowPhase::kEnded;
  // Not 0: the show did not run, and a script that started it should see that.
  m_.DosServices().Exit(kModuleFailureExitCode);
}

std::uint8_t Show::Order() { return player_->GetOrder(); }
std::uint8_t Show::Row() { return player_->GetRow(); }
std::uint8_t Show::Level(std::uint16_t channel) { return player_->GetChannelLevel(channel); }
std::uint16_t Show::Random(std::uint16_t n) { return m_.Rtl().Random(n); }

machine::FarPointer Show::Allocate(std::uint32_t bytes, const char* what) { return m_.Rtl().GetMem(bytes, what); }

void Show::Release(machine::FarPointer& block, std::uint32_t bytes) {
  m_.Rtl().FreeMem(block, bytes);
  block = {};
}

machine::FarPointer Show::AllocateTexturePage(const char* what) {
  const machine::FarPointer page = Allocate(kTexturePageBytes, what);
  m_.Mem().Write8(page.ToLinear() + kTexturePageBytes - 1, 0);
  return page;
}

void Show::InstallFrameTimer(machine::FarPointer handler) { services_.InstallTimer(handler); }

int RunShow(machine::Machine& m, Show& show) {
  return m.RunProgram(kShowLayout, [&show] { show.Main(); });
}

}  // namespace demo
