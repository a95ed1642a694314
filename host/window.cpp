// The SDL window: frames drawn, host keys to scan codes, fullscreen toggled, events pumped.
#include "host/window.h"

#include <SDL.h>

#include "host/frame_colors.h"
#include "host/keymap.h"
#include "host/scaling.h"

namespace host {

Window::Window(WindowOptions options) : options_(std::move(options)), pixels_(kFramePixels, 0xFF000000u) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error_ = std::string("SDL video: ") + SDL_GetError();
    return;
  }
  // With no display SDL falls back to a driver that shows nothing; unless that driver was
  // asked for by name (tests do), there is no display to show the frames on.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  const bool invisible = driver != nullptr && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
  if (invisible && (asked == nullptr || SDL_strcasecmp(asked, driver) != 0)) {
    error_ = std::string("no display found; SDL would use its invisible ") + driver + " driver";
    return;
  }
  const int scale = options_.scale < 1 ? 1 : options_.scale;
  // Fullscreen from the start is asked for at creation, so the window is made at the desktop's
  // size rather than resized later.
  fullscreen_ = options_.fullscreen;
  const Uint32 windowFlags =
      SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | (fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  window_ = SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kFrameWidth * scale,
                             kFrameHeight * 6 / 5 * scale, windowFlags);
  if (window_ == nullptr) {
    error_ = std::string("SDL window: ") + SDL_GetError();
    return;
  }
  const Uint32 flags = SDL_RENDERER_TARGETTEXTURE | (options_.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | flags);
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE | flags);
  if (renderer_ == nullptr) {
    error_ = std::string("SDL renderer: ") + SDL_GetError();
    return;
  }
  frame_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kFrameWidth, kFrameHeight);
  if (frame_ == nullptr) {
    error_ = std::string("SDL texture: ") + SDL_GetError();
    return;
  }
  SDL_SetTextureScaleMode(frame_, SDL_ScaleModeNearest);
}

Window::~Window() {
  if (prescaled_) SDL_DestroyTexture(prescaled_);
  if (frame_) SDL_DestroyTexture(frame_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void Window::ShowFrame(const machine::VgaFrame& frame) {
  FrameToArgb(frame, pixels_);
  newFrame_ = true;
}

void Window::ToggleFullscreen() {
  if (!window_) return;
  fullscreen_ = !fullscreen_;
  SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  needsRedraw_ = true;
}

void Window::Draw() {
  int outputWidth = 0, outputHeight = 0;
  SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
  const ScreenLayout layout = ComputeLayout(outputWidth, outputHeight, options_.integerScaling);
  SDL_UpdateTexture(frame_, nullptr, pixels_.data(), kFrameWidth * 4);

  const int width = kFrameWidth * layout.prescaleX;
  const int height = kFrameHeight * layout.prescaleY;
  if (prescaled_ == nullptr || width != prescaledWidth_ || height != prescaledHeight_) {
    if (prescaled_) SDL_DestroyTexture(prescaled_);
    prescaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height);
    prescaledWidth_ = width;
    prescaledHeight_ = height;
    if (prescaled_) SDL_SetTextureScaleMode(prescaled_, layout.linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
  }
  const SDL_Rect dest{layout.dest.x, layout.dest.y, layout.dest.w, layout.dest.h};
  if (prescaled_ != nullptr && SDL_SetRenderTarget(renderer_, prescaled_) == 0) {
    SDL_RenderCopy(renderer_, frame_, nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);  // the borders, every frame
    SDL_RenderCopy(renderer_, prescaled_, nullptr, &dest);
  } else {
    // Without render targets: nearest neighbour straight to the window.
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, frame_, nullptr, &dest);
  }
  SDL_RenderPresent(renderer_);
  ++framesPresented_;
}

void Window::Present() {
  if (!Ok() || (!newFrame_ && !needsRedraw_)) return;
  newFrame_ = false;
  needsRedraw_ = false;
  Draw();
}

void Window::PumpEvents(machine::KeyboardController& keyboard) {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_QUIT:
        ++closeRequests_;
        keyboard.PressKey(machine::KeyboardController::kEscape);
        keyboard.ScheduleCodeIn(kCloseEscapeHold, machine::KeyboardController::kEscape | 0x80);
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || event.window.event == SDL_WINDOWEVENT_EXPOSED) {
          needsRedraw_ = true;
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        const SDL_Scancode key = event.key.keysym.scancode;
        const bool press = event.type == SDL_KEYDOWN;
        const bool toggle = key == SDL_SCANCODE_F11 || (key == SDL_SCANCODE_RETURN && (event.key.keysym.mod & KMOD_ALT));
        if (press && toggle) {
          if (!event.key.repeat) ToggleFullscreen();
          swallowedKeys_.insert(key);
          break;
        }
        if (!press && swallowedKeys_.erase(key) > 0) break;
        const std::optional<Set1Key> code = ToSet1(key);
        if (!code) break;
        // Held keys repeat their make code, as the keyboard's typematic does.
        std::uint8_t bytes[2];
        const int n = Set1Bytes(*code, press, bytes);
        for (int i = 0; i < n; ++i) keyboard.SendCode(bytes[i]);
        break;
      }
      default:
        break;
    }
  }
}

}  // namespace host
