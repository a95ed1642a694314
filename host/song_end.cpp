// The song-end watch: a set of the rows played in the current pass.
#include "host/song_end.h"

namespace host {

std::size_t RowKeyHash::operator()(const RowKey& key) const {
  // FNV-1a over the key's bytes.
  std::uint64_t h = 1469598103934665603ull;
  const auto mix = [&h](std::uint8_t byte) {
    h ^= byte;
    h *= 1099511628211ull;
  };
  mix(static_cast<std::uint8_t>(key.order));
  mix(static_cast<std::uint8_t>(key.order >> 8));
  mix(static_cast<std::uint8_t>(key.row));
  mix(static_cast<std::uint8_t>(key.row >> 8));
  for (const std::uint8_t counter : key.loops) mix(counter);
  return static_cast<std::size_t>(h);
}

SongEnd SongEndWatch::OnRow(const player::RowPlayed& row, const player::LoopCounters& loops, bool speedZero) {
  if (speedZero) return SongEnd::kSpeedZero;
  if (row.delayRepeat) return SongEnd::kPlaying;
  last_ = RowKey{row.order, row.row, loops};
  if (seen_.insert(last_).second) {
    rows_.push_back(last_);
    endlessLoop_ = false;
    return SongEnd::kPlaying;
  }
  if (row.loopJump) {
    // A pattern loop back onto a state it has been in goes round like this for ever; the
    // rows of each round come again too.
    endlessLoop_ = true;
    return ++endlessRounds_ >= kEndlessLoopRounds ? SongEnd::kEndlessLoop : SongEnd::kPlaying;
  }
  return endlessLoop_ ? SongEnd::kPlaying : SongEnd::kRowAgain;
}

void SongEndWatch::StartPass() {
  seen_.clear();
  rows_.clear();
  endlessLoop_ = false;
  endlessRounds_ = 0;
  seen_.insert(last_);
  rows_.push_back(last_);
}

void SongEndWatch::Restart(const std::vector<RowKey>& played) {
  seen_.clear();
  rows_.clear();
  endlessLoop_ = false;
  endlessRounds_ = 0;
  for (const RowKey& key : played) {
    if (seen_.insert(key).second) rows_.push_back(key);
  }
}

}  // namespace host
