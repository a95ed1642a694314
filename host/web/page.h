// What the page's script (site/page.js) offers the web host: the viewer's start, the canvas,
// the sound output, keys, the console text and the status of the module page, and turns of the
// browser's event loop. The calls marked "yields" give the browser its turn and come back
// when it is done (the machine's stack is saved meanwhile); the others return at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/gf1play_status.h"
#include "host/scaling.h"

namespace host::web {

// Yields until the viewer starts the show (a click, a tap or a key); the page has opened its
// sound by then, as OpenSound does. False when the page has no sound to offer.
bool WaitForStart(unsigned rateHz);
// Yields until the next animation frame, or a little while when none comes.
void WaitForAnimationFrame();
// Yields to the browser's other work and comes back in the same frame.
void YieldToBrowser();
// Wall-clock milliseconds of the page.
double NowMilliseconds();
// The display frame being drawn (its time in milliseconds): it changes once per refresh of
// the display.
double DisplayFrame();
// The display's refresh rate, as the page's animation frames measure it.
double DisplayRefreshHz();

// The sound output: an audio worklet fed with interleaved stereo float frames.
// Opens it at `rateHz` (the card's rate, which the browser resamples); yields.
bool OpenSound(unsigned rateHz);
// The frames the output takes at a time (a worklet's render quantum, or a ScriptProcessor's
// larger block).
double SoundBlockFrames();
// The output starts playing once this many frames are queued.
void StartSoundAt(double frames);
void WriteSound(const float* interleaved, std::size_t frames);
// Frames written and not yet played, as the page's audio clock says.
double QueuedSoundFrames();
// The frame of the stream (counted from the first written) that the listener hears now: what
// the worklet has played, less the output's latency.
double HeardSoundFrame();
std::uint64_t SoundUnderruns();
void CloseSound();

// The canvas in device pixels; true when it changed since the last call.
bool CanvasSize(int& width, int& height);
// Draws a 320 x 200 RGBA picture (red, green, blue, alpha bytes) with `layout` (the rest of
// the canvas black).
void Present(const std::uint8_t* rgba, const ScreenLayout& layout);
// Text mode: the console text on the page instead of the picture.
void ShowConsole(std::string_view text);

struct PageKey {
  std::string code;  // KeyboardEvent.code: the key's place
  std::string key;   // KeyboardEvent.key: what it types ("a", " ", "?"), or its name
  bool down = false;
};
// The next key event the page has queued for the machine.
std::optional<PageKey> NextKey();

// Where the run stands, for the page and for anyone measuring it.
void ReportProgress(double virtualSeconds, std::uint64_t framesPresented, std::uint64_t underruns);
// A picture went out: how far its virtual time was from that of the sound heard then.
void ReportPictureOffset(double milliseconds);
// The run is over: `code` is the program's exit code.
void ReportEnd(int code, double virtualSeconds);
// A captured frame (RGBA) or the captured sound (16-bit interleaved stereo), for tests.
void ReportFrame(std::uint64_t number, const std::uint8_t* rgba, std::size_t bytes);
void ReportSound(const std::int16_t* interleaved, std::size_t frames, unsigned rateHz);
// A line the viewer should read (a bad option, a file that does not load).
void ShowMessage(std::string_view text);

// The module page: waits for the listener's file (yields); its name and bytes are in the
// page's file system at `path`. Returns the name the listener knows it by.
std::string WaitForModule(const std::string& path);
// True when the listener picked another file meanwhile.
bool ModuleWaiting();
// The song's status; `ended` once it has played to its end.
void ShowStatus(const PlayStatus& status, bool ended);

}  // namespace host::web
