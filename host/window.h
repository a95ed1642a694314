// The host window: shows the frames it is given at 4:3 with sharp-bilinear scaling, turns host
// keys into the keyboard controller's scan codes, and toggles borderless fullscreen with
// Alt+Enter or F11 (those never reach the program). It draws with the accelerated renderer
// unless the only OpenGL is a software one (a virtual display, a virtual machine): then the
// picture is scaled on the CPU straight into the window's surface, which costs far less.
// Closing the window holds Escape down (the keyboard repeats it like any held key), so the
// program sees it at its next look whatever it was doing; closing it a second time gives up
// on the program.
#pragma once

#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "host/scaling.h"
#include "machine/keyboard.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace host {

struct WindowOptions {
  bool fullscreen = false;
  int scale = 3;  // the window's first size: 320 x 240 times this
  bool integerScaling = false;
  bool vsync = true;
  std::string title = "zorbeline";
};

// The display's refresh when SDL does not know it.
constexpr double kDefaultRefreshHz = 60.0;

class Window {
 public:
  explicit Window(WindowOptions options);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  bool Ok() const { return error_.empty(); }
  const std::string& Error() const { return error_; }
  // The renderer in use, for the user: its name and, for OpenGL, the driver's.
  const std::string& RendererDescription() const { return rendererDescription_; }
  bool SoftwareRenderer() const { return software_; }
  // Whether a present waits for the display's refresh (vsync on an accelerated renderer).
  // SDL's software renderer has none to wait for: its presents are paced by the caller.
  bool PresentsWaitForRefresh() const { return options_.vsync && renderer_ != nullptr && !software_; }
  // The refresh rate of the display the window is on (kDefaultRefreshHz when unknown).
  double RefreshHz() const;
  // What is in use, for the user, in one line: the renderer and the display's refresh.
  std::string Describe() const;

  // Puts a 320 x 200 frame of 0xAARRGGBB pixels on the screen (waiting for the display's
  // refresh when vsync is on). `presentSeconds` gets the wall-clock seconds at which the
  // final present was issued and returned (of WallSeconds()).
  void Present(std::span<const std::uint32_t> argb, double* calledAt = nullptr, double* returnedAt = nullptr);
  // Draws the last frame again if the window was exposed or resized since; returns whether.
  bool RedrawIfNeeded();
  // Reads the host's events: keys are appended to `codes` as the keyboard sends them.
  void PumpEvents(std::vector<std::uint8_t>& codes);

  int CloseRequests() const { return closeRequests_; }
  bool Fullscreen() const { return fullscreen_; }
  void ToggleFullscreen();
  std::uint64_t FramesPresented() const { return framesPresented_; }

 private:
  bool CreateRenderer();
  void Draw(double* calledAt, double* returnedAt);
  void DrawWithRenderer(double* calledAt, double* returnedAt);
  void DrawIntoSurface(double* calledAt, double* returnedAt);

  WindowOptions options_;
  std::string error_;
  std::string rendererDescription_;
  bool software_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;  // none: scaled on the CPU into the window's surface
  SDL_Texture* frame_ = nullptr;      // 320 x 200, nearest
  SDL_Texture* prescaled_ = nullptr;  // whole multiples of it, linear
  int prescaledWidth_ = 0;
  int prescaledHeight_ = 0;
  SharpBilinearScaler scaler_;
  std::vector<std::uint32_t> scaled_;  // for a window surface of another pixel format
  std::vector<std::uint32_t> pixels_;  // the frame on the screen
  bool needsRedraw_ = true;
  bool fullscreen_ = false;
  int closeRequests_ = 0;
  std::set<int> swallowedKeys_;  // keys whose release must not reach the program either
  std::uint64_t framesPresented_ = 0;
};

}  // namespace host
