// Where a song ends, followed row by row as it plays. A pass through the song ends at speed
// 0, or at the first row tick that would play again a row already played in that pass: the
// same order position, row and pattern-loop counters (so each pass of a pattern loop is a
// row of its own, and a pattern delay's repeats are not rows at all). A jump back to the
// song's restart position, or to its own last row, ends the pass only when a row really
// comes round again, not at the jump.
//
// A pattern loop that jumps back onto a state it has already been in can never finish: it
// is let round kEndlessLoopRounds times and then cut.
#pragma once

#include <cstdint>
#include <functional>
#include <unordered_set>
#include <vector>

#include "player/player.h"

namespace host {

// A row as the song reached it.
struct RowKey {
  std::uint16_t order = 0;
  std::uint16_t row = 0;
  player::LoopCounters loops{};
  friend bool operator==(const RowKey&, const RowKey&) = default;
};

struct RowKeyHash {
  std::size_t operator()(const RowKey& key) const;
};

enum class SongEnd {
  kPlaying,
  kSpeedZero,    // set speed 0
  kRowAgain,     // a row came round again: the pass is over
  kEndlessLoop,  // a pattern loop that can never finish, cut
  kTimeLimit,    // --max-seconds
};

class SongEndWatch {
 public:
  static constexpr unsigned kEndlessLoopRounds = 4;

  // What this row tick means for the pass; kPlaying while it goes on.
  SongEnd OnRow(const player::RowPlayed& row, const player::LoopCounters& loops, bool speedZero);
  // A new pass, starting at the row that ended the last one.
  void StartPass();
  // Forgets the pass, then counts `played` as its rows so far (the rows before a position
  // the listener moved to).
  void Restart(const std::vector<RowKey>& played);

  // The rows of the pass in the order they were first played.
  const std::vector<RowKey>& Rows() const { return rows_; }

 private:
  std::unordered_set<RowKey, RowKeyHash> seen_;
  std::vector<RowKey> rows_;
  RowKey last_;
  bool endlessLoop_ = false;  // going round a pattern loop that cannot finish
  unsigned endlessRounds_ = 0;
};

}  // namespace host
