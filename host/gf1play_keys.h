// gf1play's keys on a terminal: raw, unbuffered input read without waiting, and the bytes
// turned into the player's controls. Space pauses, Left/Right move one order, f/b jump 10 s,
// n/p go to the next or previous file, 1-9 and 0 mute or unmute channels 1-10, c and two
// digits any channel 01-32, s and a channel (a digit, or c and two digits) solos it, !
// unmutes every channel, h or ? shows the keys, q or Escape quits.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace host {

struct PlayKey {
  enum class Kind {
    kPause,
    kPreviousOrder,
    kNextOrder,
    kForward,  // 10 s on
    kBack,     // 10 s back
    kNextFile,
    kPreviousFile,
    kToggleMute,
    kSolo,
    kUnmuteAll,
    kHelp,
    kQuit,
  };
  Kind kind;
  unsigned channel = 0;  // kToggleMute, kSolo: 0-based channel
  friend bool operator==(const PlayKey&, const PlayKey&) = default;
};

// The keys' help, one line each.
std::vector<std::string> PlayKeyHelp();

// Turns terminal input into keys. Arrow keys arrive as ESC [ C / ESC [ D (or ESC O C); an
// Escape on its own (the last byte of a burst, or followed by something that is not a
// sequence) quits. A channel chosen by c or s may take more than one burst (one key press
// each); other bytes are ignored and end a pending choice.
class PlayKeyParser {
 public:
  std::vector<PlayKey> Feed(std::string_view bytes);
  // What is being typed, e.g. "solo c1_", or the empty text.
  std::string Pending() const;

 private:
  void Digit(unsigned digit, std::vector<PlayKey>& keys);
  bool solo_ = false;       // s typed: the next channel is soloed
  bool twoDigits_ = false;  // c typed: two digits follow
  int firstDigit_ = -1;
};

// All keys of one burst of input, from a fresh parser.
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
  const PlayKeyParser& Parser() const { return parser_; }

 private:
  bool active_ = false;
  PlayKeyParser parser_;
  struct Saved;
  Saved* saved_ = nullptr;
};

}  // namespace host
