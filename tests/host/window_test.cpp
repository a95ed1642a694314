// The window's event handling and presentation, on SDL's dummy video driver: keys become
// scan codes, closing holds Escape down, the fullscreen toggles never reach the program.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <vector>

#include "host/window.h"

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
  }
  void Key(SDL_Scancode key, bool press, Uint16 mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = press ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = key;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
  }
  std::vector<int> Pump() {
    std::vector<std::uint8_t> codes;
    window_->PumpEvents(codes);
    return {codes.begin(), codes.end()};
  }

  std::unique_ptr<Window> window_;
};

TEST_F(WindowTest, KeysArriveAsSet1Codes) {
  Key(SDL_SCANCODE_A, true);
  Key(SDL_SCANCODE_A, false);
  Key(SDL_SCANCODE_UP, true);
  EXPECT_EQ(Pump(), (std::vector<int>{0x1E, 0x9E, 0xE0, 0x48}));
}

TEST_F(WindowTest, ClosingTheWindowHoldsEscapeDown) {
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
  SDL_PushEvent(&e);
  // Pressed once and never released: the keyboard repeats it for as long as the program runs.
  EXPECT_EQ(Pump(), (std::vector<int>{0x01}));
  EXPECT_EQ(window_->CloseRequests(), 2);
}

TEST_F(WindowTest, TheHostsOwnKeyRepeatsAreLeftToTheKeyboard) {
  Key(SDL_SCANCODE_A, true);
  SDL_Event repeat{};
  repeat.type = SDL_KEYDOWN;
  repeat.key.keysym.scancode = SDL_SCANCODE_A;
  repeat.key.repeat = 1;
  SDL_PushEvent(&repeat);
  Key(SDL_SCANCODE_A, false);
  EXPECT_EQ(Pump(), (std::vector<int>{0x1E, 0x9E}));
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

TEST_F(WindowTest, RedrawsOnlyWhenExposedAndTimesItsPresents) {
  window_->RedrawIfNeeded();  // the first drawing of the window
  const std::uint64_t drawn = window_->FramesPresented();
  EXPECT_FALSE(window_->RedrawIfNeeded());
  EXPECT_EQ(window_->FramesPresented(), drawn);
  const std::vector<std::uint32_t> pixels(64000, 0xFF102030u);
  double calledAt = 0, returnedAt = 0;
  window_->Present(pixels, &calledAt, &returnedAt);
  EXPECT_EQ(window_->FramesPresented(), drawn + 1);
  EXPECT_GT(calledAt, 0);
  EXPECT_GE(returnedAt, calledAt);
  EXPECT_FALSE(window_->RendererDescription().empty());
}

}  // namespace
}  // namespace host
