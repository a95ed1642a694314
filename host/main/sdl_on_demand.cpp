// The SDL calls gf1play makes, defined here to load libSDL2 on the first of them: gf1play
// needs SDL only to play in real time, and loading it with the forty-odd libraries it brings
// (display servers, sound servers, codecs) costs every offline render a few milliseconds of
// start-up. Each call forwards to the library's own function. gf1play is linked with
// --as-needed, so with every call it makes defined here it does not load SDL at start.
#include <SDL.h>
#include <dlfcn.h>

#include <string>

namespace {

struct Sdl {
  decltype(&::SDL_InitSubSystem) InitSubSystem = nullptr;
  decltype(&::SDL_QuitSubSystem) QuitSubSystem = nullptr;
  decltype(&::SDL_GetError) GetError = nullptr;
  decltype(&::SDL_OpenAudioDevice) OpenAudioDevice = nullptr;
  decltype(&::SDL_PauseAudioDevice) PauseAudioDevice = nullptr;
  decltype(&::SDL_CloseAudioDevice) CloseAudioDevice = nullptr;
  decltype(&::SDL_GetCurrentAudioDriver) GetCurrentAudioDriver = nullptr;
  decltype(&::SDL_SetThreadPriority) SetThreadPriority = nullptr;
  std::string problem;  // why it could not be loaded, or empty
};

template <typename Function>
bool Find(void* library, const char* name, Function& to) {
  to = reinterpret_cast<Function>(dlsym(library, name));
  return to != nullptr;
}

const Sdl& Library() {
  static const Sdl sdl = [] {
    Sdl s;
    void* library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
      const char* why = dlerror();
      s.problem = std::string("SDL could not be loaded: ") + (why != nullptr ? why : "libSDL2-2.0.so.0");
      return s;
    }
    const bool all = Find(library, "SDL_InitSubSystem", s.InitSubSystem) &&
                     Find(library, "SDL_QuitSubSystem", s.QuitSubSystem) && Find(library, "SDL_GetError", s.GetError) &&
                     Find(library, "SDL_OpenAudioDevice", s.OpenAudioDevice) &&
                     Find(library, "SDL_PauseAudioDevice", s.PauseAudioDevice) &&
                     Find(library, "SDL_CloseAudioDevice", s.CloseAudioDevice) &&
                     Find(library, "SDL_GetCurrentAudioDriver", s.GetCurrentAudioDriver) &&
                     Find(library, "SDL_SetThreadPriority", s.SetThreadPriority);
    if (!all) s = Sdl{.problem = "SDL could not be loaded: libSDL2-2.0.so.0 lacks a function gf1play calls"};
    return s;
  }();
  return sdl;
}

}  // namespace

// Without the library every call fails the way SDL's own do, and SDL_GetError says why.
extern "C" {

int SDL_InitSubSystem(Uint32 flags) { return Library().InitSubSystem ? Library().InitSubSystem(flags) : -1; }

void SDL_QuitSubSystem(Uint32 flags) {
  if (Library().QuitSubSystem) Library().QuitSubSystem(flags);
}

const char* SDL_GetError(void) { return Library().GetError ? Library().GetError() : Library().problem.c_str(); }

SDL_AudioDeviceID SDL_OpenAudioDevice(const char* device, int iscapture, const SDL_AudioSpec* desired,
                                      SDL_AudioSpec* obtained, int allowed_changes) {
  return Library().OpenAudioDevice ? Library().OpenAudioDevice(device, iscapture, desired, obtained, allowed_changes)
                                   : 0;
}

void SDL_PauseAudioDevice(SDL_AudioDeviceID dev, int pause_on) {
  if (Library().PauseAudioDevice) Library().PauseAudioDevice(dev, pause_on);
}

void SDL_CloseAudioDevice(SDL_AudioDeviceID dev) {
  if (Library().CloseAudioDevice) Library().CloseAudioDevice(dev);
}

const char* SDL_GetCurrentAudioDriver(void) {
  return Library().GetCurrentAudioDriver ? Library().GetCurrentAudioDriver() : nullptr;
}

int SDL_SetThreadPriority(SDL_ThreadPriority priority) {
  return Library().SetThreadPriority ? Library().SetThreadPriority(priority) : -1;
}

}  // extern "C"
