// Running a DOS program in the machine, either in the window in real time or offline with no
// window and no waits, writing frames and the trace.
#pragma once

#include <functional>
#include <stdexcept>

#include "host/offline.h"
#include "host/pacing.h"
#include "host/presenter.h"
#include "host/window.h"
#include "machine/machine.h"

namespace host {

// Thrown from the pacing hook when the viewer closes the window a second time while the
// program is still running: the host gives up on it.
struct HostQuit : std::runtime_error {
  HostQuit() : std::runtime_error("window closed") {}
};

// How often (in virtual time) the window host paces the machine and reads the window's events.
constexpr machine::Nanoseconds kPaceInterval = 2 * machine::kMillisecond;

// What a caller may watch of a run in the window.
struct WindowHooks {
  std::function<void(const machine::VgaFrame&)> frameMade;  // each frame the VGA displays
  Presenter::PresentedHook presented;                       // each frame that reaches the screen
};

// Runs `run` (which runs the program in `m` and returns its exit code) in the window: the
// machine is held to `pacing`'s reference, and the frames are presented at the display's
// refreshes by the same reference. Returns the exit code (1 if given up).
int RunInWindow(machine::Machine& m, const std::function<int()>& run, Window& window, Pacing& pacing,
                const WindowHooks& hooks = {});

// Runs `program` offline: every displayed graphics frame goes to `writer`. Returns the exit
// code; the writer's Ok() says whether its files were written.
int RunOffline(machine::Machine& m, const machine::ProgramLayout& layout, const std::function<void()>& program,
               OfflineFrameWriter& writer);

}  // namespace host
