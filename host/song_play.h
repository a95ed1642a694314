// One song played in the machine from StartPlayback: its passes counted by the end watch
// (--loops), its own clock (the time played into the song, pauses left out), silent runs
// that move it on unheard (its length, --start, seeking), and the map its first pass leaves
// (where each order position starts), which lets a move to another order position keep the
// clock and the end watch right.
#pragma once

#include <cstdint>
#include <vector>

#include "host/song_end.h"
#include "machine/machine.h"
#include "player/player.h"

namespace host {

struct SongPlan {
  unsigned loops = 1;        // passes through the song; 0: for ever
  double maxSeconds = 1200;  // the longest run, in the song's clock
  std::int8_t separation = 36;
  bool cardTimer = true;
};

// What a first pass through the song showed.
struct SongMap {
  machine::Nanoseconds length = 0;                // the first pass
  std::vector<machine::Nanoseconds> orderStarts;  // by order position; kNotReached if never
  std::vector<std::size_t> orderFirstRow;         // index into rows of each order's first row
  std::vector<RowKey> rows;                       // the pass's rows in the order played
  static constexpr machine::Nanoseconds kNotReached = -1;
};

class SongPlay {
 public:
  SongPlay(machine::Machine& m, player::Player& p, const SongPlan& plan);
  ~SongPlay();
  SongPlay(const SongPlay&) = delete;
  SongPlay& operator=(const SongPlay&) = delete;

  // Starts the song from its beginning (again): pass 1, the clock at 0.
  void Start();
  // Follows a song just started by the player's StartPlayback, as Start does.
  void Follow();
  void Stop();
  // Plays on for `step` of virtual time, less where the time limit comes first. An end is
  // noted at the row tick that found it.
  void Advance(machine::Nanoseconds step);

  bool Ended() const { return end_ != SongEnd::kPlaying; }
  SongEnd End() const { return end_; }
  // The virtual time of the end and the song's clock there.
  machine::Nanoseconds EndTime() const { return endTime_; }
  machine::Nanoseconds EndPosition() const { return endPosition_; }
  // The song's clock: how far into the song (all passes) playing has come.
  machine::Nanoseconds Position() const;
  unsigned Pass() const { return pass_; }  // from 1
  // The first pass, once it is over (or as far as it has come).
  SongMap Map() const;
  // Tells a run what an earlier one found, for moves to an order position.
  void UseMap(SongMap map) { map_ = std::move(map); }

  // Runs unheard until the clock reaches `position`; false when the song ends first.
  bool RunSilentlyTo(machine::Nanoseconds position);
  // Runs unheard until order position `order` starts; false when the song ends first.
  bool RunSilentlyToOrder(unsigned order);
  // Moves to order position `order` as the player's SetPosition does. With a map, the clock
  // goes to where the first pass reached it and the rows before it count as played.
  void MoveToOrder(unsigned order);
  void TogglePause();
  bool Paused() const { return p_.IsPaused(); }

 private:
  void OnRow(const player::RowPlayed& row);
  void Finish(SongEnd end);
  void RestartPlayback();

  machine::Machine& m_;
  player::Player& p_;
  SongPlan plan_;
  SongEndWatch watch_;
  SongEnd end_ = SongEnd::kPlaying;
  machine::Nanoseconds endTime_ = 0;
  machine::Nanoseconds endPosition_ = 0;
  unsigned pass_ = 1;
  bool restartPending_ = false;  // speed 0 ended a pass and another one is due

  // The clock: base_ + (now - since_) - paused time.
  machine::Nanoseconds base_ = 0;
  machine::Nanoseconds since_ = 0;
  machine::Nanoseconds pausedAt_ = 0;
  machine::Nanoseconds passStart_ = 0;  // the clock where the current pass began

  // The first pass as it is played.
  bool firstPassOver_ = false;
  machine::Nanoseconds firstPassLength_ = 0;
  std::vector<machine::Nanoseconds> orderStarts_;
  std::vector<std::size_t> orderFirstRow_;
  std::vector<RowKey> firstPassRows_;
  SongMap map_;
};

// The loaded song run unheard from its start as the plan asks (the first pass only when it
// loops for ever); the playback is stopped afterwards.
struct SongLength {
  SongEnd end = SongEnd::kPlaying;
  machine::Nanoseconds total = 0;  // every pass the plan asks for (the first with loops 0)
  SongMap map;
};
SongLength MeasureSong(machine::Machine& m, player::Player& p, const SongPlan& plan);

}  // namespace host
