// The host window: shows each frame the VGA hands over at 4:3 with sharp-bilinear scaling,
// turns host keys into the keyboard controller's scan codes, and toggles borderless
// fullscreen with Alt+Enter or F11 (those never reach the program). Closing the window is an
// Escape press and, kCloseEscapeHold of virtual time later, its release: held that long, it is
// seen by a program that looks at the key once per frame even in its slowest frames. Closing
// it a second time gives up on the program.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "machine/keyboard.h"
#include "machine/vga.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace host {

constexpr machine::Nanoseconds kCloseEscapeHold = 500 * machine::kMillisecond;

struct WindowOptions {
  bool fullscreen = false;
  int scale = 3;              // the window's first size: 320 x 240 times this
  bool integerScaling = false;
  bool vsync = true;
  std::string title = "zorbeline";
};

class Window {
 public:
  explicit Window(WindowOptions options);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  bool Ok() const { return error_.empty(); }
  const std::string& Error() const { return error_; }

  // Takes a frame from the VGA (converted to colour at once; shown at the next Present).
  void ShowFrame(const machine::VgaFrame& frame);
  // Puts the newest frame on the screen when there is one, or when the window needs redrawing.
  void Present();
  // Reads the host's events: keys go to `keyboard` as scan codes.
  void PumpEvents(machine::KeyboardController& keyboard);

  int CloseRequests() const { return closeRequests_; }
  bool Fullscreen() const { return fullscreen_; }
  void ToggleFullscreen();
  std::uint64_t FramesPresented() const { return framesPresented_; }

 private:
  void Draw();

  WindowOptions options_;
  std::string error_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* frame_ = nullptr;      // 320 x 200, nearest
  SDL_Texture* prescaled_ = nullptr;  // whole multiples of it, linear
  int prescaledWidth_ = 0;
  int prescaledHeight_ = 0;
  std::vector<std::uint32_t> pixels_;
  bool newFrame_ = false;
  bool needsRedraw_ = true;
  bool fullscreen_ = false;
  int closeRequests_ = 0;
  std::set<int> swallowedKeys_;  // keys whose release must not reach the program either
  std::uint64_t framesPresented_ = 0;
};

}  // namespace host
