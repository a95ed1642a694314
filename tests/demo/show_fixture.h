// Runs the show in a fresh machine from a show folder and watches it: a clock event every
// millisecond of virtual time sees the show's phase, scene and console and can press keys.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "demo/show.h"
#include "machine/gf1.h"
#include "machine/machine.h"
#include "tests/scratch_folder.h"

namespace demo::testing {

// The show folder the build's asset generator writes.
inline std::filesystem::path BuiltShowFolder() { return ZORBELINE_SHOW_DIR; }
inline bool BuiltShowPresent() {
  return std::filesystem::exists(BuiltShowFolder() / "zorbel2.s3m") &&
         std::filesystem::exists(BuiltShowFolder() / "data" / "pal1.pal");
}

using test_support::ScratchFolder;

// Collects the card's output so a test can look at what was heard when.
class SoundCapture : public machine::SoundSink {
 public:
  struct Block {
    machine::Nanoseconds endTime;
    std::int32_t peak;
  };
  void WriteFrames(const std::int32_t* interleaved, std::size_t frames, unsigned,
                   machine::Nanoseconds endTime) override {
    std::int32_t peak = 0;
    for (std::size_t i = 0; i < frames * 2; ++i) peak = std::max<std::int32_t>(peak, std::abs(interleaved[i]));
    blocks.push_back({endTime, peak});
  }
  // The loudest sample of the blocks that end after `from`.
  std::int32_t PeakAfter(machine::Nanoseconds from) const {
    std::int32_t peak = 0;
    for (const Block& b : blocks) {
      if (b.endTime > from) peak = std::max(peak, b.peak);
    }
    return peak;
  }
  std::vector<Block> blocks;
};

// Sits on the Graphics Controller's ports in front of the VGA and counts selections of its
// register 6, which only the mode-13h set-up touches: a run that never asks for the graphics
// mode never selects it.
class GraphicsControllerSpy : public machine::PortDevice {
 public:
  explicit GraphicsControllerSpy(machine::Vga& vga) : vga_(vga) {}
  std::uint8_t InByte(std::uint16_t port) override { return vga_.InByte(port); }
  void OutByte(std::uint16_t port, std::uint8_t value) override {
    if (port == 0x3CE && value == 6) ++modeSetUps;
    vga_.OutByte(port, value);
  }
  int modeSetUps = 0;

 private:
  machine::Vga& vga_;
};

class ShowRun {
 public:
  explicit ShowRun(const std::filesystem::path& folder, std::uint32_t seed = 1234)
      : machine_(std::make_unique<machine::Machine>()), watch_(machine_->Time(), "test watch", [this] { Watch(); }) {
    machine_->DosServices().SetCurrentDirectory(folder);
    machine_->DosServices().SetConsole(nullptr);
    machine_->SetSoundSink(&sound_);
    machine_->Ports().Map(0x3CE, 0x3CF, &graphicsSpy_);
    show_ = std::make_unique<Show>(*machine_, ShowOptions{seed});
    for (int v = 0; v < 256; ++v)
      vectorsBefore_.push_back(machine_->Processor().GetVector(static_cast<std::uint8_t>(v)));
  }

  // Called every millisecond of virtual time while the show runs; returning false stops the
  // watch.
  void OnWatch(std::function<bool(ShowRun&)> watcher) { watcher_ = std::move(watcher); }
  // Called with every frame the VGA displays.
  void OnFrame(std::function<void(const machine::VgaFrame&)> sink) { machine_->Video().SetFrameSink(std::move(sink)); }

  int Run() {
    watch_.ScheduleAt(machine_->Now() + machine::kMillisecond);
    const int code = RunShow(*machine_, *show_);
    watch_.Cancel();
    machine_->Video().SetFrameSink(nullptr);
    machine_->RenderSoundToNow();
    return code;
  }

  machine::Machine& M() { return *machine_; }
  Show& S() { return *show_; }
  const SoundCapture& Sound() const { return sound_; }
  std::string Console() const { return machine_->DosServices().ConsoleText(); }
  machine::FarPointer VectorBefore(int v) const { return vectorsBefore_[static_cast<std::size_t>(v)]; }
  // Whether the show set mode 13h at any time.
  bool EnteredGraphics() const { return graphicsSpy_.modeSetUps > 0; }

  void PressEscape() { machine_->Keyboard().PressKey(machine::KeyboardController::kEscape); }
  void ReleaseEscape() { machine_->Keyboard().ReleaseKey(machine::KeyboardController::kEscape); }

 private:
  void Watch() {
    if (watcher_ && !watcher_(*this)) watcher_ = nullptr;
    watch_.ScheduleAt(machine_->Now() + machine::kMillisecond);
  }

  std::unique_ptr<machine::Machine> machine_;
  std::unique_ptr<Show> show_;
  SoundCapture sound_;
  machine::Event watch_;
  std::function<bool(ShowRun&)> watcher_;
  std::vector<machine::FarPointer> vectorsBefore_;
  GraphicsControllerSpy graphicsSpy_{machine_->Video()};
};

}  // namespace demo::testing
