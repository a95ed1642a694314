// gf1play's keys on a terminal: raw, unbuffered input read without waiting, and the bytes
// turned into the player's controls (Space pause, Left/Right one order, 1-9 and 0 mute
// channels 1-10, q or Escape quit).
#pragma once

#include <string_view>
#include <vector>

namespace host {

struct PlayKey {
  enum class Kind { kPause, kPreviousOrder, kNextOrder, kToggleMute, kQuit };
  Kind kind;
  unsigned channel = 0;  // kToggleMute: 0-based channel
  friend bool operator==(const PlayKey&, const PlayKey&) = default;
};

// The keys in a burst of terminal input. Arrow keys arrive as ESC [ C / ESC [ D (or ESC O C);
// an Escape on its own (the last byte of the burst, or followed by something that is not a
// sequence) quits. Other bytes are ignored.
std::vector<PlayKey> ParsePlayKeys(std::string_view bytes);

// Standard input in raw, non-blocking mode while the object lives (only when it is a
// terminal); the terminal's settings are put back at the end.
class TerminalKeys {
 public:
  TerminalKeys();
  ~TerminalKeys();
  TerminalKeys(const TerminalKeys&) = delete;
  TerminalKeys& operator=(const TerminalKeys&) = delete;

  bool Active() const { return active_; }
  // The keys typed since the last call.
  std::vector<PlayKey> Poll();

 private:
  bool active_ = false;
  struct Saved;
  Saved* saved_ = nullptr;
};

}  // namespace host
