// The calls into the page's script. Each body hands over to the ZorbelinePage object of
// site/page.js, so what the browser does lives in one place.
#include "host/web/page.h"

#include <emscripten.h>

namespace host::web {

namespace {

EM_ASYNC_JS(int, JsWaitForStart, (unsigned rate), { return await ZorbelinePage.waitForStart(rate); });
EM_ASYNC_JS(void, JsWaitForAnimationFrame, (), { await ZorbelinePage.animationFrame(); });
EM_ASYNC_JS(void, JsYield, (), { await ZorbelinePage.yieldTurn(); });
EM_JS(double, JsDisplayFrame, (), { return ZorbelinePage.displayFrame(); });
EM_JS(double, JsDisplayRefreshHz, (), { return ZorbelinePage.displayRefreshHz(); });
EM_ASYNC_JS(int, JsOpenSound, (unsigned rate), { return await ZorbelinePage.sound.open(rate); });
EM_JS(double, JsSoundBlockFrames, (), { return ZorbelinePage.sound.blockFrames; });
EM_JS(void, JsStartSoundAt, (double frames), { ZorbelinePage.sound.startAt(frames); });
EM_JS(void, JsWriteSound, (const float* frames, int count),
      { ZorbelinePage.sound.write(HEAPF32, frames >> 2, count); });
EM_JS(double, JsQueuedSoundFrames, (), { return ZorbelinePage.sound.queuedFrames(); });
EM_JS(double, JsHeardSoundFrame, (), { return ZorbelinePage.sound.heardFrame(); });
EM_JS(double, JsSoundUnderruns, (), { return ZorbelinePage.sound.underruns; });
EM_JS(void, JsCloseSound, (), { ZorbelinePage.sound.close(); });
EM_JS(int, JsCanvasSize, (int* size), {
  const s = ZorbelinePage.canvasSize();
  HEAP32[size >> 2] = s.width;
  HEAP32[(size >> 2) + 1] = s.height;
  return s.changed ? 1 : 0;
});
EM_JS(void, JsPresent, (const std::uint8_t* rgba, int x, int y, int w, int h, int px, int py, int linear),
      { ZorbelinePage.present(HEAPU8.subarray(rgba, rgba + 320 * 200 * 4), x, y, w, h, px, py, linear != 0); });
EM_JS(void, JsShowConsole, (const char* text, int bytes), { ZorbelinePage.showConsole(UTF8ToString(text, bytes)); });
EM_JS(int, JsNextKey, (char* code, char* typed, int room), {
  const key = ZorbelinePage.nextKey();
  if (!key) return -1;
  stringToUTF8(key.code, code, room);
  stringToUTF8(key.key, typed, room);
  return key.down ? 1 : 0;
});
EM_JS(void, JsReportProgress, (double seconds, double presented, double underruns),
      { ZorbelinePage.progress(seconds, presented, underruns); });
EM_JS(void, JsReportEnd, (int code, double seconds), { ZorbelinePage.ended(code, seconds); });
EM_JS(void, JsReportPictureOffset, (double ms), { ZorbelinePage.pictureOffset(ms); });
EM_JS(void, JsReportFrame, (double number, const std::uint8_t* rgba, int bytes),
      { ZorbelinePage.capturedFrame(number, HEAPU8.slice(rgba, rgba + bytes)); });
EM_JS(void, JsReportSound, (const std::int16_t* samples, int count, unsigned rate),
      { ZorbelinePage.capturedSound(HEAP16.slice(samples >> 1, (samples >> 1) + count), rate); });
EM_JS(void, JsShowMessage, (const char* text, int bytes), { ZorbelinePage.message(UTF8ToString(text, bytes)); });
EM_ASYNC_JS(int, JsWaitForModule, (const char* path, char* name, int room), {
  const picked = await ZorbelinePage.player.nextModule(UTF8ToString(path));
  stringToUTF8(picked, name, room);
  return 0;
});
EM_JS(int, JsModuleWaiting, (), { return ZorbelinePage.player.waiting() ? 1 : 0; });
EM_JS(void, JsShowStatus,
      (const char* name, int nameBytes, int order, int orders, int row, int speed, int tempo, double elapsed,
       double total, int paused, int ended, const std::uint8_t* levels, int channels, unsigned muted),
      {
        ZorbelinePage.player.status({
          name : UTF8ToString(name, nameBytes),
          order : order,
          orders : orders,
          row : row,
          speed : speed,
          tempo : tempo,
          elapsed : elapsed,
          total : total,
          paused : paused != 0,
          ended : ended != 0,
          levels : Array.from(HEAPU8.subarray(levels, levels + channels)),
          muted : muted
        });
      });

}  // namespace

bool WaitForStart(unsigned rateHz) { return JsWaitForStart(rateHz) != 0; }
void WaitForAnimationFrame() { JsWaitForAnimationFrame(); }
void YieldToBrowser() { JsYield(); }
double NowMilliseconds() { return emscripten_get_now(); }
double DisplayFrame() { return JsDisplayFrame(); }
double DisplayRefreshHz() { return JsDisplayRefreshHz(); }

bool OpenSound(unsigned rateHz) { return JsOpenSound(rateHz) != 0; }
double SoundBlockFrames() { return JsSoundBlockFrames(); }
void StartSoundAt(double frames) { JsStartSoundAt(frames); }
void WriteSound(const float* interleaved, std::size_t frames) {
  if (frames > 0) JsWriteSound(interleaved, static_cast<int>(frames));
}
double QueuedSoundFrames() { return JsQueuedSoundFrames(); }
double HeardSoundFrame() { return JsHeardSoundFrame(); }
std::uint64_t SoundUnderruns() { return static_cast<std::uint64_t>(JsSoundUnderruns()); }
void CloseSound() { JsCloseSound(); }

bool CanvasSize(int& width, int& height) {
  int size[2] = {0, 0};
  const bool changed = JsCanvasSize(size) != 0;
  width = size[0];
  height = size[1];
  return changed;
}

void Present(const std::uint8_t* rgba, const ScreenLayout& l) {
  JsPresent(rgba, l.dest.x, l.dest.y, l.dest.w, l.dest.h, l.prescaleX, l.prescaleY, l.linear ? 1 : 0);
}

void ShowConsole(std::string_view text) { JsShowConsole(text.data(), static_cast<int>(text.size())); }

std::optional<PageKey> NextKey() {
  char code[64];
  char typed[64];
  const int down = JsNextKey(code, typed, sizeof code);
  if (down < 0) return std::nullopt;
  return PageKey{code, typed, down == 1};
}

void ReportProgress(double virtualSeconds, std::uint64_t framesPresented, std::uint64_t underruns) {
  JsReportProgress(virtualSeconds, static_cast<double>(framesPresented), static_cast<double>(underruns));
}
void ReportEnd(int code, double virtualSeconds) { JsReportEnd(code, virtualSeconds); }
void ReportPictureOffset(double milliseconds) { JsReportPictureOffset(milliseconds); }
void ReportFrame(std::uint64_t number, const std::uint8_t* rgba, std::size_t bytes) {
  JsReportFrame(static_cast<double>(number), rgba, static_cast<int>(bytes));
}
void ReportSound(const std::int16_t* interleaved, std::size_t frames, unsigned rateHz) {
  JsReportSound(interleaved, static_cast<int>(2 * frames), rateHz);
}
void ShowMessage(std::string_view text) { JsShowMessage(text.data(), static_cast<int>(text.size())); }

std::string WaitForModule(const std::string& path) {
  char name[512];
  JsWaitForModule(path.c_str(), name, sizeof name);
  return name;
}
bool ModuleWaiting() { return JsModuleWaiting() != 0; }

void ShowStatus(const PlayStatus& s, bool ended) {
  JsShowStatus(s.songName.data(), static_cast<int>(s.songName.size()), static_cast<int>(s.order),
               static_cast<int>(s.orderCount), static_cast<int>(s.row), static_cast<int>(s.speed),
               static_cast<int>(s.tempo), s.elapsedSeconds, s.totalSeconds, s.paused ? 1 : 0, ended ? 1 : 0,
               s.levels.data(), static_cast<int>(s.levels.size()), s.mutedChannels);
}

}  // namespace host::web
