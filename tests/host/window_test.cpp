// The window's event handling and presentation, on SDL's dummy video driver: keys become
// scan codes, closing is Escape, the fullscreen toggles never reach the program.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <vector>

#include "host/window.h"
#include "machine/machine.h"

namespace host {
namespace {

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    WindowOptions options;
    options.vsync = false;
    window_ = std::make_unique<Window>(options);
    if (!window_->Ok()) GTEST_SKIP() << "no SDL video here: " << window_->Error();
    machine::MachineOptions machineOptions;
    machineOptions.ultrasnd = "";
    m_ = std::make_unique<machine::Machine>(machineOptions);
    // A handler that only collects codes, so they are read out of port 60h one by one.
    m_->Processor().SetVector(9, m_->Processor().RegisterHandler("collect", [this] {
      codes_.push_back(m_->InByte(0x60));
      m_->OutByte(0x20, 0x20);
    }));
  }
  void Key(SDL_Scancode key, bool press, Uint16 mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = press ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = key;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
  }
  std::vector<int> Pump() {
    codes_.clear();
    window_->PumpEvents(m_->Keyboard());
    m_->ChargeNanoseconds(20 * machine::kMillisecond);
    return codes_;
  }

  std::unique_ptr<Window> window_;
  std::unique_ptr<machine::Machine> m_;
  std::vector<int> codes_;
};

TEST_F(WindowTest, KeysArriveAsSet1Codes) {
  Key(SDL_SCANCODE_A, true);
  Key(SDL_SCANCODE_A, false);
  Key(SDL_SCANCODE_UP, true);
  EXPECT_EQ(Pump(), (std::vector<int>{0x1E, 0x9E, 0xE0, 0x48}));
}

TEST_F(WindowTest, ClosingTheWindowIsEscapeHeldLongEnoughToBeSeen) {
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
  EXPECT_EQ(Pump(), (std::vector<int>{0x01}));
  EXPECT_EQ(window_->CloseRequests(), 1);
  // Still held after 300 ms, longer than any frame of the show takes between two looks.
  m_->ChargeNanoseconds(280 * machine::kMillisecond);
  EXPECT_EQ(codes_.size(), 1u);
  m_->ChargeNanoseconds(kCloseEscapeHold);
  EXPECT_EQ(codes_, (std::vector<int>{0x01, 0x81}));
}

TEST_F(WindowTest, FullscreenTogglesNeverReachTheProgram) {
  const bool before = window_->Fullscreen();
  Key(SDL_SCANCODE_RETURN, true, KMOD_LALT);
  Key(SDL_SCANCODE_RETURN, false, KMOD_LALT);
  Key(SDL_SCANCODE_F11, true);
  Key(SDL_SCANCODE_F11, false);
  EXPECT_TRUE(Pump().empty());
  EXPECT_EQ(window_->Fullscreen(), before) << "toggled twice";
  Key(SDL_SCANCODE_RETURN, true);  // Enter without Alt is a key like any other
  EXPECT_EQ(Pump(), (std::vector<int>{0x1C}));
}

TEST_F(WindowTest, PresentsOnlyWhenThereIsSomethingNew) {
  window_->Present();  // the first drawing of the window
  const std::uint64_t drawn = window_->FramesPresented();
  window_->Present();
  EXPECT_EQ(window_->FramesPresented(), drawn);
  std::vector<std::uint8_t> pixels(64000, 3);
  std::array<std::uint8_t, 768> dac{};
  const machine::VgaFrame frame{0, 0, pixels.data(), &dac};
  window_->ShowFrame(frame);
  window_->Present();
  EXPECT_EQ(window_->FramesPresented(), drawn + 1);
}

}  // namespace
}  // namespace host
