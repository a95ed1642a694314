// Running a DOS program in the window at real-time pace or offline into a folder.
#include "host/run.h"

namespace host {

int RunInWindow(machine::Machine& m, const machine::ProgramLayout& layout, const std::function<void()>& program,
                Window& window, Pacing& pacing) {
  m.Video().SetFrameSink([&window](const machine::VgaFrame& frame) { window.ShowFrame(frame); });
  m.SetPacer(
      [&] {
        pacing.HoldUntil(m.Now());
        window.PumpEvents(m.Keyboard());
        if (window.CloseRequests() > 1) throw HostQuit();
        window.Present();
      },
      kPaceInterval);
  int code = 1;
  try {
    code = m.RunProgram(layout, program);
  } catch (const HostQuit&) {
    code = 1;
  }
  m.SetPacer(nullptr, 0);
  m.Video().SetFrameSink(nullptr);
  return code;
}

int RunOffline(machine::Machine& m, const machine::ProgramLayout& layout, const std::function<void()>& program,
               OfflineFrameWriter& writer) {
  writer.Attach(m.Video());
  const int code = m.RunProgram(layout, program);
  m.Video().SetFrameSink(nullptr);
  writer.Finish();
  return code;
}

}  // namespace host
