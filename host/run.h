// Running a DOS program in the machine, either in the window at wall-clock pace or offline
// with no window and no waits, writing frames and the trace.
#pragma once

#include <functional>
#include <stdexcept>

#include "host/offline.h"
#include "host/pacing.h"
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

// Runs `program` with `layout` in the window; returns the exit code (1 if given up).
int RunInWindow(machine::Machine& m, const machine::ProgramLayout& layout, const std::function<void()>& program,
                Window& window, Pacing& pacing);

// Runs `program` offline: every displayed graphics frame goes to `writer`. Returns the exit
// code; the writer's Ok() says whether its files were written.
int RunOffline(machine::Machine& m, const machine::ProgramLayout& layout, const std::function<void()>& program,
               OfflineFrameWriter& writer);

}  // namespace host
