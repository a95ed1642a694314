// Running a DOS program in the window at real-time pace or offline into a folder.
#include "host/run.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "host/audio_output.h"

namespace host {

namespace {

// The longest single sleep of the window's loop: its events are read at least this often.
constexpr double kLongestWaitSeconds = 0.005;

// What the window's thread hands the machine's: key codes and close requests.
class WindowInbox {
 public:
  void Add(const std::vector<std::uint8_t>& codes, int closeRequests) {
    const std::lock_guard<std::mutex> lock(mutex_);
    codes_.insert(codes_.end(), codes.begin(), codes.end());
    closeRequests_ = closeRequests;
  }
  // Sends the waiting codes to the keyboard; throws HostQuit once the window was closed twice.
  void Deliver(machine::KeyboardController& keyboard) {
    std::vector<std::uint8_t> codes;
    int closeRequests = 0;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      codes.swap(codes_);
      closeRequests = closeRequests_;
    }
    for (const std::uint8_t code : codes) keyboard.SendCode(code);
    if (closeRequests > 1) throw HostQuit();
  }

 private:
  std::mutex mutex_;
  std::vector<std::uint8_t> codes_;
  int closeRequests_ = 0;
};

}  // namespace

int RunInWindow(machine::Machine& m, const std::function<int()>& run, Window& window, Pacing& pacing,
                const WindowHooks& hooks) {
  // The machine runs on a thread of its own, held to the reference by its pacer; this thread
  // keeps the window: its events, and a present at each of the display's refreshes. Neither
  // waits for the other: a present that waits for the display (or for a busy display server)
  // never holds up the sound, and the machine's work never delays a refresh.
  Presenter presenter(window, pacing);
  presenter.SetPresentedHook(hooks.presented);
  WindowInbox inbox;
  m.Video().SetFrameSink([&](const machine::VgaFrame& frame) {
    presenter.OnFrame(frame);
    if (hooks.frameMade) hooks.frameMade(frame);
  });
  m.SetPacer(
      [&] {
        inbox.Deliver(m.Keyboard());
        pacing.HoldUntil(m.Now());
      },
      kPaceInterval);

  int code = 1;
  std::exception_ptr failure;
  std::atomic<bool> done{false};
  AskForPlayerPriority();
  std::thread machineThread([&] {
    AskForPlayerPriority();
    try {
      code = run();
    } catch (const HostQuit&) {
      code = 1;
    } catch (...) {
      failure = std::current_exception();
    }
    done.store(true, std::memory_order_release);
  });
  std::vector<std::uint8_t> codes;
  while (!done.load(std::memory_order_acquire)) {
    codes.clear();
    window.PumpEvents(codes);
    inbox.Add(codes, window.CloseRequests());
    presenter.PresentIfDue();
    const double wait = std::min(presenter.SecondsUntilDue(), kLongestWaitSeconds);
    if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
  }
  machineThread.join();
  m.SetPacer(nullptr, 0);
  m.Video().SetFrameSink(nullptr);
  if (failure) std::rethrow_exception(failure);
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
