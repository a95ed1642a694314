// A song's run in the machine: the row observer that feeds the end watch, the passes, the
// song's clock and the silent runs.
#include "host/song_play.h"

#include <algorithm>
#include <limits>

namespace host {

namespace {
constexpr machine::Nanoseconds kSilentStep = 10 * machine::kMillisecond;
}  // namespace

SongPlay::SongPlay(machine::Machine& m, player::Player& p, const SongPlan& plan) : m_(m), p_(p), plan_(plan) {
  p_.SetRowObserver([this](const player::RowPlayed& row) { OnRow(row); });
}

SongPlay::~SongPlay() { p_.SetRowObserver(nullptr); }

void SongPlay::Start() {
  p_.StartPlayback(255, plan_.separation, plan_.cardTimer);
  Follow();
}

void SongPlay::Follow() {
  end_ = SongEnd::kPlaying;
  endTime_ = endPosition_ = 0;
  pass_ = 1;
  restartPending_ = false;
  base_ = passStart_ = 0;
  since_ = m_.Now();
  pausedAt_ = 0;
  watch_.Restart({});
  firstPassOver_ = false;
  firstPassLength_ = 0;
  orderStarts_.assign(p_.GetOrderCount(), SongMap::kNotReached);
  orderFirstRow_.assign(p_.GetOrderCount(), 0);
  firstPassRows_.clear();
}

void SongPlay::Stop() { p_.StopPlayback(); }

machine::Nanoseconds SongPlay::Position() const {
  const machine::Nanoseconds now = Ended() ? endTime_ : m_.Now();
  const machine::Nanoseconds paused = Paused() && pausedAt_ != 0 ? now - pausedAt_ : 0;
  return base_ + (now - since_) - paused;
}

void SongPlay::OnRow(const player::RowPlayed& row) {
  if (Ended() || restartPending_) return;
  const SongEnd seen = watch_.OnRow(row, p_.GetLoopCounters(), p_.GetSpeed() == 0);
  if (!firstPassOver_ && seen == SongEnd::kPlaying && !row.delayRepeat && row.order < orderStarts_.size() &&
      orderStarts_[row.order] == SongMap::kNotReached) {
    orderStarts_[row.order] = Position();
    orderFirstRow_[row.order] = watch_.Rows().empty() ? 0 : watch_.Rows().size() - 1;
  }
  if (seen == SongEnd::kPlaying) return;

  if (!firstPassOver_ && seen != SongEnd::kEndlessLoop) {
    firstPassOver_ = true;
    firstPassLength_ = Position();
    firstPassRows_ = watch_.Rows();
  }
  const bool anotherPass = seen != SongEnd::kEndlessLoop && (plan_.loops == 0 || pass_ < plan_.loops);
  if (!anotherPass) {
    Finish(seen);
    return;
  }
  ++pass_;
  passStart_ = Position();
  if (seen == SongEnd::kSpeedZero) {
    restartPending_ = true;  // rows have stopped: the song starts again after this step
  } else {
    watch_.StartPass();  // the row that came round again begins the next pass
  }
}

void SongPlay::Finish(SongEnd end) {
  endPosition_ = Position();
  endTime_ = m_.Now();
  end_ = end;
}

void SongPlay::RestartPlayback() {
  const machine::Nanoseconds position = Position();
  p_.StartPlayback(255, plan_.separation, plan_.cardTimer);
  base_ = passStart_ = position;
  since_ = m_.Now();
  pausedAt_ = 0;
  watch_.Restart({});
  restartPending_ = false;
}

void SongPlay::Advance(machine::Nanoseconds step) {
  if (Ended()) return;
  const auto limit = static_cast<machine::Nanoseconds>(plan_.maxSeconds * static_cast<double>(machine::kSecond));
  const machine::Nanoseconds room = limit - Position();
  if (room <= 0) {
    Finish(SongEnd::kTimeLimit);
    return;
  }
  m_.Time().AdvanceTo(m_.Now() + std::min(step, room));
  if (restartPending_) RestartPlayback();
  if (!Ended() && Position() >= limit) Finish(SongEnd::kTimeLimit);
}

bool SongPlay::RunSilentlyTo(machine::Nanoseconds position) {
  m_.SetSoundSilent(true);
  while (!Ended() && Position() < position) Advance(std::min(kSilentStep, position - Position()));
  m_.SetSoundSilent(false);
  return !Ended();
}

bool SongPlay::RunSilentlyToOrder(unsigned order) {
  m_.SetSoundSilent(true);
  // The row observer notes each order's first start in the first pass.
  const auto reached = [&] { return order < orderStarts_.size() && orderStarts_[order] != SongMap::kNotReached; };
  while (!Ended() && !reached() && !firstPassOver_) {
    // Step by interrupts, so the run stops within a tick of the order's first row.
    Advance(machine::kMillisecond);
  }
  m_.SetSoundSilent(false);
  return reached() && !Ended();
}

void SongPlay::MoveToOrder(unsigned order) {
  p_.SetPosition(static_cast<std::uint16_t>(order));
  if (order >= map_.orderStarts.size() || map_.orderStarts[order] == SongMap::kNotReached) return;
  const std::size_t first = map_.orderFirstRow[order];
  watch_.Restart(std::vector<RowKey>(map_.rows.begin(), map_.rows.begin() + static_cast<std::ptrdiff_t>(first)));
  // The clock goes to where the first pass reached the order, in the current pass.
  const machine::Nanoseconds target = (pass_ == 1 ? 0 : passStart_) + map_.orderStarts[order];
  base_ += target - Position();
}

void SongPlay::TogglePause() {
  if (Paused()) {
    const machine::Nanoseconds pausedFor = m_.Now() - pausedAt_;
    since_ += pausedFor;
    pausedAt_ = 0;
  } else {
    pausedAt_ = m_.Now();
  }
  p_.TogglePause();
}

SongMap SongPlay::Map() const {
  SongMap map;
  map.length = firstPassOver_ ? firstPassLength_ : Position();
  map.orderStarts = orderStarts_;
  map.orderFirstRow = orderFirstRow_;
  map.rows = firstPassOver_ ? firstPassRows_ : watch_.Rows();
  return map;
}

SongLength MeasureSong(machine::Machine& m, player::Player& p, const SongPlan& plan) {
  SongPlan measured = plan;
  if (measured.loops == 0) measured.loops = 1;
  SongPlay run(m, p, measured);
  run.Start();
  run.RunSilentlyTo(std::numeric_limits<machine::Nanoseconds>::max());
  run.Stop();
  return SongLength{run.End(), run.EndPosition(), run.Map()};
}

}  // namespace host
