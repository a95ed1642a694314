// The SDL window: frames drawn, host keys to scan codes, fullscreen toggled, events pumped.
#include "host/window.h"

#include <SDL.h>

#include <algorithm>

#include "host/frame_colors.h"
#include "host/keymap.h"
#include "host/pacing.h"
#include "host/scaling.h"

namespace host {

namespace {

// The renderer string of the OpenGL context that is current, or "" without one.
std::string CurrentGlRenderer() {
  using GetString = const unsigned char* (*)(unsigned);
  constexpr unsigned kGlRenderer = 0x1F01;  // GL_RENDERER
  if (SDL_GL_GetCurrentContext() == nullptr) return {};
  const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* text = getString ? getString(kGlRenderer) : nullptr;
  return text ? reinterpret_cast<const char*>(text) : "";
}

// OpenGL drivers that draw on the CPU: scaling the picture through them costs the CPU far
// more than SDL's own software renderer, and their worker threads fight a loaded machine.
bool IsSoftwareGl(const std::string& renderer) {
  for (const char* name : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer", "GDI Generic"}) {
    if (renderer.find(name) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

Window::Window(WindowOptions options) : options_(std::move(options)), pixels_(kFramePixels, 0xFF000000u) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error_ = std::string("SDL video: ") + SDL_GetError();
    return;
  }
  // With no display SDL falls back to a driver that shows nothing; unless that driver was
  // asked for by name (tests do), there is no display to show the frames on.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  const bool invisible =
      driver != nullptr && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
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
  window_ = SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             kFrameWidth * scale, kFrameHeight * 6 / 5 * scale, windowFlags);
  if (window_ == nullptr) {
    error_ = std::string("SDL window: ") + SDL_GetError();
    return;
  }
  if (!CreateRenderer()) return;
  if (renderer_ == nullptr) return;  // drawn on the CPU into the window's surface
  frame_ =
      SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kFrameWidth, kFrameHeight);
  if (frame_ == nullptr) {
    error_ = std::string("SDL texture: ") + SDL_GetError();
    return;
  }
  SDL_SetTextureScaleMode(frame_, SDL_ScaleModeNearest);
}

Window::~Window() {
  if (prescaled_) SDL_DestroyTexture(prescaled_);
  if (frame_) SDL_DestroyTexture(frame_);
  // A window surface goes with its window.
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool Window::CreateRenderer() {
  const Uint32 vsync = options_.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
  // A renderer the user named through SDL's own variable is used as it is.
  const bool named = SDL_getenv("SDL_RENDER_DRIVER") != nullptr;
  std::string softwareGl;
  const Uint32 flags = (named ? 0 : SDL_RENDERER_ACCELERATED) | SDL_RENDERER_TARGETTEXTURE | vsync;
  renderer_ = SDL_CreateRenderer(window_, -1, flags);
  if (renderer_ != nullptr) {
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_, &info);
    rendererDescription_ = info.name;
    software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    if (SDL_strncmp(info.name, "opengl", 6) == 0) {
      const std::string gl = CurrentGlRenderer();
      if (!gl.empty()) rendererDescription_ += " (" + gl + ")";
      if (!named && IsSoftwareGl(gl)) {
        softwareGl = gl;
        SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
      }
    }
  }
  if (renderer_ == nullptr) {
    // Scaled on the CPU straight into the window's own surface, which SDL would otherwise
    // put on the screen through an OpenGL texture.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_GetWindowSurface(window_) == nullptr) {
      error_ = std::string("SDL window surface: ") + SDL_GetError();
      return false;
    }
    software_ = true;
    rendererDescription_ = "software, into the window";
    if (!softwareGl.empty()) rendererDescription_ += " (the OpenGL here, " + softwareGl + ", draws on the CPU too)";
  }
  return true;
}

namespace {
// The display's refresh as SDL reports it, or 0 when it does not know.
int ReportedRefreshHz(SDL_Window* window) {
  SDL_DisplayMode mode{};
  const int display = window ? SDL_GetWindowDisplayIndex(window) : 0;
  if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) != 0) return 0;
  return mode.refresh_rate;
}
}  // namespace

double Window::RefreshHz() const {
  const int hz = ReportedRefreshHz(window_);
  return hz > 0 ? hz : kDefaultRefreshHz;
}

std::string Window::Describe() const {
  const int hz = ReportedRefreshHz(window_);
  const std::string refresh =
      hz > 0 ? std::to_string(hz) + " Hz" : std::to_string(static_cast<int>(kDefaultRefreshHz)) + " Hz (not reported)";
  return "renderer " + rendererDescription_ + ", display " + refresh;
}

void Window::ToggleFullscreen() {
  if (!window_) return;
  fullscreen_ = !fullscreen_;
  SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  needsRedraw_ = true;
}

void Window::Draw(double* calledAt, double* returnedAt) {
  if (renderer_ != nullptr) {
    DrawWithRenderer(calledAt, returnedAt);
  } else {
    DrawIntoSurface(calledAt, returnedAt);
  }
  ++framesPresented_;
}

void Window::DrawIntoSurface(double* calledAt, double* returnedAt) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);  // made anew after a resize
  if (surface == nullptr) return;
  const ScreenLayout layout = ComputeLayout(surface->w, surface->h, options_.integerScaling);
  const SDL_PixelFormat* format = surface->format;
  const bool direct =
      format->BytesPerPixel == 4 && format->Rmask == 0xFF0000u && format->Gmask == 0xFF00u && format->Bmask == 0xFFu;
  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  if (direct) {
    scaler_.Scale(pixels_, layout, static_cast<std::uint32_t*>(surface->pixels),
                  static_cast<std::size_t>(surface->pitch) / 4, surface->w, surface->h);
  } else {
    scaled_.resize(static_cast<std::size_t>(surface->w) * surface->h);
    scaler_.Scale(pixels_, layout, scaled_.data(), static_cast<std::size_t>(surface->w), surface->w, surface->h);
    SDL_ConvertPixels(surface->w, surface->h, SDL_PIXELFORMAT_ARGB8888, scaled_.data(), surface->w * 4, format->format,
                      surface->pixels, surface->pitch);
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (calledAt) *calledAt = WallSeconds();
  SDL_UpdateWindowSurface(window_);
  if (returnedAt) *returnedAt = WallSeconds();
}

void Window::DrawWithRenderer(double* calledAt, double* returnedAt) {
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
  // The drawing is done before the present is timed, so its time is the wait for the display.
  SDL_RenderFlush(renderer_);
  if (calledAt) *calledAt = WallSeconds();
  SDL_RenderPresent(renderer_);
  if (returnedAt) *returnedAt = WallSeconds();
}

void Window::Present(std::span<const std::uint32_t> argb, double* calledAt, double* returnedAt) {
  if (!Ok()) return;
  std::copy(argb.begin(), argb.begin() + static_cast<std::ptrdiff_t>(std::min(argb.size(), pixels_.size())),
            pixels_.begin());
  needsRedraw_ = false;
  Draw(calledAt, returnedAt);
}

bool Window::RedrawIfNeeded() {
  if (!Ok() || !needsRedraw_) return false;
  needsRedraw_ = false;
  Draw(nullptr, nullptr);
  return true;
}

void Window::PumpEvents(std::vector<std::uint8_t>& codes) {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_QUIT:
        // Escape goes down and stays down: held, it repeats, so even a program that takes
        // over the keyboard later sees it.
        if (++closeRequests_ == 1) codes.push_back(machine::KeyboardController::kEscape);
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
        const bool toggle =
            key == SDL_SCANCODE_F11 || (key == SDL_SCANCODE_RETURN && (event.key.keysym.mod & KMOD_ALT));
        if (press && toggle) {
          if (!event.key.repeat) ToggleFullscreen();
          swallowedKeys_.insert(key);
          break;
        }
        if (!press && swallowedKeys_.erase(key) > 0) break;
        // The emulated keyboard repeats a held key itself; the host's repeats would double it.
        if (press && event.key.repeat) break;
        const std::optional<Set1Key> code = ToSet1(key);
        if (!code) break;
        std::uint8_t bytes[2];
        const int n = Set1Bytes(*code, press, bytes);
        codes.insert(codes.end(), bytes, bytes + n);
        break;
      }
      default:
        break;
    }
  }
}

}  // namespace host
