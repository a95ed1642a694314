// The show's page: the machine on the canvas with sound, or the fast run for checks.
#include "host/web/show_page.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "demo/show.h"
#include "host/frame_colors.h"
#include "host/set1_keys.h"
#include "host/test_pattern.h"
#include "host/time_limit.h"
#include "host/web/page.h"
#include "host/web/page_pacing.h"
#include "host/web/page_screen.h"
#include "host/web/web_sound.h"
#include "machine/machine.h"

namespace host::web {

namespace {

// The show's folder in the page's file system, where the site's packaged files land.
constexpr const char* kShowFolder = "/show";
constexpr unsigned kShowRateHz = 44'100;
// How often (in virtual time) the machine stops to pace itself, read keys and follow the
// console.
constexpr machine::Nanoseconds kPaceInterval = 2 * machine::kMillisecond;
// The shortest a key is held for the program: longer than the show's slowest frames.
constexpr machine::Nanoseconds kShortestKeyHold = 150 * machine::kMillisecond;
// At the end, the queued sound plays out for at most this long.
constexpr double kDrainMs = 1500;

double Seconds(machine::Nanoseconds t) { return static_cast<double>(t) / machine::kSecond; }

class ShowPage {
 public:
  ShowPage(machine::Machine& m, const ShowPageOptions& options, bool withSound)
      : m_(m),
        options_(options),
        withSound_(withSound),
        sink_(options.sound, withSound, options.keepSoundSeconds),
        screen_(options.integerScale),
        pacing_(sink_, withSound),
        keep_(options.keepFrames.begin(), options.keepFrames.end()) {
    m_.SetSoundSink(&sink_);
    m_.Video().SetFrameSink([this](const machine::VgaFrame& frame) { OnFrame(frame); });
    m_.SetPacer([this] { Pace(); }, kPaceInterval);
  }
  ~ShowPage() {
    m_.SetPacer(nullptr, 0);
    m_.Video().SetFrameSink(nullptr);
    m_.SetSoundSink(nullptr);
  }

  // After the program: the last sound plays out while its frames are shown, then the
  // console and the end go to the page.
  void Finish(int code) {
    m_.RenderSoundToNow();
    pacing_.Drain(kDrainMs, [this] { ShowHeard(); });
    if (withSound_) CloseSound();
    console_.Update(m_);
    if (!console_.InTextMode()) {
      WaitForAnimationFrame();
      screen_.Show(std::nullopt);
    }
    if (options_.keepSoundSeconds > 0) ReportSound(sink_.Kept().data(), sink_.Kept().size() / 2, kShowRateHz);
    ReportProgress(Seconds(m_.Now()), screen_.FramesPresented(), pacing_.Underruns());
    ReportEnd(code, Seconds(m_.Now()));
  }

 private:
  void OnFrame(const machine::VgaFrame& frame) {
    screen_.Add(frame);
    if (keep_.count(frame.number) != 0) {
      std::vector<std::uint8_t> rgba(4 * kFramePixels);
      FrameToRgba(frame, rgba);
      ReportFrame(frame.number, rgba.data(), rgba.size());
    }
  }

  void Pace() {
    m_.RenderSoundToNow();
    PumpKeys();
    console_.Update(m_);
    const auto turn = [this] { Turn(); };
    if (options_.fast) {
      pacing_.GiveTurn(turn);
    } else {
      pacing_.Hold(m_.Now(), turn);
    }
  }

  // Before each of the browser's turns: the keys, and the picture of the sound heard now.
  void Turn() {
    PumpKeys();
    ShowHeard();
    ReportProgress(Seconds(m_.Now()), screen_.FramesPresented(), pacing_.Underruns());
  }

  void ShowHeard() {
    if (console_.InTextMode()) return;
    screen_.Show(options_.fast ? std::nullopt : pacing_.HeardNow());
  }

  // Keys go to the keyboard controller as they come, except a release that follows its
  // press too closely: a tap shorter than the show's slowest frames would come and go between
  // two looks at the key table, so it is held for kShortestKeyHold of virtual time.
  void PumpKeys() {
    while (const std::optional<PageKey> key = NextKey()) {
      const std::optional<Set1Key> code = Set1FromDomCode(key->code);
      if (!code) continue;
      std::uint8_t bytes[2];
      const int n = Set1Bytes(*code, key->down, bytes);
      machine::Nanoseconds at = m_.Now();
      if (key->down) {
        pressedAt_[key->code] = at;
      } else if (const auto pressed = pressedAt_.find(key->code); pressed != pressedAt_.end()) {
        at = std::max(at, pressed->second + kShortestKeyHold);
        pressedAt_.erase(pressed);
      }
      for (int i = 0; i < n; ++i) {
        if (at > m_.Now()) {
          m_.Keyboard().ScheduleCode(at, bytes[i]);
        } else {
          m_.Keyboard().SendCode(bytes[i]);
        }
      }
    }
  }

  machine::Machine& m_;
  const ShowPageOptions& options_;
  bool withSound_;
  WebSoundSink sink_;
  PageScreen screen_;
  PageConsole console_;
  PagePacing pacing_;
  std::set<std::uint64_t> keep_;
  std::map<std::string, machine::Nanoseconds> pressedAt_;
};

}  // namespace

int RunShowPage(const ShowPageOptions& options) {
  const bool withSound = !options.fast && WaitForStart(kShowRateHz);
  auto m = std::make_unique<machine::Machine>(options.machine.Machine());
  m->DosServices().SetCurrentDirectory(kShowFolder);
  std::function<int()> program;
  std::unique_ptr<demo::Show> show;
  TestPatternOptions pattern;
  if (options.machine.testPattern) {
    pattern.duration = static_cast<machine::Nanoseconds>(options.machine.seconds * 1e9);
    program = [&] { return m->RunProgram(TestPatternLayout(), [&] { RunTestPattern(*m, pattern); }); };
  } else {
    show = std::make_unique<demo::Show>(*m, demo::ShowOptions{options.machine.seed});
    program = [&] { return demo::RunShow(*m, *show); };
  }

  ShowPage page(*m, options, withSound);
  const int code = RunWithTimeLimit(*m, options.machine.testPattern ? 0 : options.machine.seconds, program);
  page.Finish(code);
  return code;
}

}  // namespace host::web
