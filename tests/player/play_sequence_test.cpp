// Row and order sequencing: the position commands, pattern loop and delay, speed and tempo,
// patterns without data, and a start after a stop. At speed 1 every tick is a row tick, so a
// trace of (order, row) per tick is the song's path.
#include <gtest/gtest.h>

#include "player/play/tick_timing.h"
#include "tests/player/play_fixture.h"

namespace player::play_testing {
namespace {

using Trace = std::vector<std::pair<int, int>>;

class PlaySequence : public PlayFixtureNoCard {
 protected:
  // A song at speed 1 whose order positions play patterns 0..n-1 in turn.
  static TestSong Positions(unsigned n) {
    TestSong song;
    song.speed = 1;
    song.tempo = 255;
    song.orders.clear();
    song.patterns.assign(n, TestPattern{});
    for (unsigned i = 0; i < n; ++i) song.orders.push_back(static_cast<std::uint8_t>(i));
    return song;
  }
  Trace Play(const TestSong& song, unsigned ticks) {
    Install(song);
    player.StartPlayback(255, 36, false);
    return PlayTicks(ticks);
  }
};

TEST_F(PlaySequence, PatternBreak70StartsTheNextPatternAtRow63) {
  TestSong song = Positions(2);
  song.patterns[0].At(0, 0, Command(kCmdPatternBreak, 70));
  EXPECT_EQ(Play(song, 3), (Trace{{0, 0}, {1, 63}, {0, 0}}));
  EXPECT_EQ(player.GetLoopCount(), 1);  // the end of the list wrapped once
}

TEST_F(PlaySequence, BreakOnTheLastPositionGoesToPositionZeroNotTheRestart) {
  TestSong song = Positions(2);
  song.restart = 1;
  song.patterns[0].At(0, 0, Command(kCmdPatternBreak, 0));
  song.patterns[1].At(0, 0, Command(kCmdPatternBreak, 5));
  EXPECT_EQ(Play(song, 3), (Trace{{0, 0}, {1, 0}, {0, 5}}));
  EXPECT_EQ(player.GetLoopCount(), 1);
}

TEST_F(PlaySequence, JumpsForwardAndBackAndPastTheEnd) {
  TestSong song = Positions(3);
  song.patterns[0].At(0, 0, Command(kCmdPositionJump, 2));  // forward: no wrap
  song.patterns[2].At(0, 0, Command(kCmdPositionJump, 0));  // back: one wrap
  EXPECT_EQ(Play(song, 5), (Trace{{0, 0}, {2, 0}, {0, 0}, {2, 0}, {0, 0}}));
  EXPECT_EQ(player.GetLoopCount(), 2);

  TestSong past = Positions(2);
  past.restart = 1;
  past.patterns[0].At(0, 0, Command(kCmdPositionJump, 9));  // limited to OrderCount: the restart
  EXPECT_EQ(Play(past, 3), (Trace{{0, 0}, {1, 0}, {1, 1}}));
  EXPECT_EQ(player.GetLoopCount(), 1);
}

// Deliberate: the end test after a jump to position n compares row 64 with the pattern at
// position n - 1. When that pattern is longer than 64 rows, its row 64 plays next.
TEST_F(PlaySequence, JumpIntoAPositionAfterALongPatternPlaysItsRow64) {
  TestSong song = Positions(3);
  song.patterns[1].rows = 128;
  song.patterns[0].At(0, 0, Command(kCmdPositionJump, 2));
  EXPECT_EQ(Play(song, 3), (Trace{{0, 0}, {1, 64}, {1, 65}}));
}

TEST_F(PlaySequence, PatternLoopPlaysTheRowsCountPlusOneTimesAndKeepsItsStart) {
  TestSong song = Positions(2);
  song.patterns[0].At(1, 0, Command(kCmdPatternLoop, 0)).At(3, 0, Command(kCmdPatternLoop, 2));
  song.patterns[1].At(2, 0, Command(kCmdPatternLoop, 1));  // no new start: row 1 still holds
  Trace expected;
  for (int row : {0, 1, 2, 3, 1, 2, 3, 1, 2, 3, 4}) expected.emplace_back(0, row);
  Trace trace = Play(song, 11);
  EXPECT_EQ(trace, expected);

  trace = PlayTicks(59 + 6);  // rows 5..63 of pattern 0, then pattern 1
  const Trace tail(trace.end() - 6, trace.end());
  EXPECT_EQ(tail, (Trace{{1, 0}, {1, 1}, {1, 2}, {1, 1}, {1, 2}, {1, 3}}));
}

TEST_F(PlaySequence, SongWideLoopOfTheS3mRule) {
  TestSong song = Positions(1);
  song.patterns[0].At(2, 0, Command(kCmdPatternLoop, 0x80)).At(3, 1, Command(kCmdPatternLoop, 0x81));
  Trace expected;
  for (int row : {0, 1, 2, 3, 2, 3, 4}) expected.emplace_back(0, row);
  EXPECT_EQ(Play(song, 7), expected);
}

TEST_F(PlaySequence, PatternDelayRepeatsTheRowAndStartsItsNoteOnce) {
  TestSong song = Positions(1);
  song.speed = 2;
  song.patterns[0].At(0, 0, Note(0x40, 0)).At(0, 1, Command(kCmdPatternDelay, 2));
  Install(song);
  player.StartPlayback(255, 36, false);
  std::vector<int> rows;
  int starts = 0;
  for (int tick = 0; tick < 10; ++tick) {
    StepTick();
    if (State().TickCountdown == State().Speed) rows.push_back(player.GetRow());  // a row tick
    starts += Channel(0).VoiceAction == kVoiceStart ? 1 : 0;
    StepInterrupts(5);  // past ProgramVoices
  }
  EXPECT_EQ(rows, (std::vector<int>{0, 0, 0, 1, 2}));
  EXPECT_EQ(starts, 1);
}

// A restart position past the order list is no position of the song: the song starts again
// at position 0 (it used to play the order table's entry there, a pattern not in the song).
TEST_F(PlaySequence, ARestartPastTheOrderListStartsAgainAtPositionZero) {
  TestSong song = Positions(2);
  song.patterns[0].rows = song.patterns[1].rows = 1;
  song.restart = 2;
  EXPECT_EQ(Play(song, 4), (Trace{{0, 0}, {1, 0}, {0, 0}, {1, 0}}));
}

TEST_F(PlaySequence, SpeedZeroEndsTheSongAndFreezesTheRow) {
  TestSong song = Positions(1);
  song.patterns[0].At(2, 0, Command(kCmdSetSpeed, 0));
  const Trace trace = Play(song, 10);
  EXPECT_EQ(trace.back(), std::make_pair(0, 2));
  EXPECT_EQ(player.GetLoopCount(), kLoopCountSongEnded);
  EXPECT_EQ(player.GetSpeed(), 0);
}

TEST_F(PlaySequence, SpeedZeroIsIgnoredWhenItDoesNotEndTheSong) {
  TestSong song = Positions(1);
  song.patterns[0].At(2, 0, Command(kCmdSetSpeed, 0));
  Install(song);
  player.SetSpeedZeroEnds(0);
  player.StartPlayback(255, 36, false);
  EXPECT_EQ(PlayTicks(5).back(), std::make_pair(0, 4));
  EXPECT_EQ(player.GetLoopCount(), 0);
}

TEST_F(PlaySequence, SpeedAndTempoCommands) {
  TestSong song = Positions(1);
  song.patterns[0]
      .At(0, 0, Command(kCmdSetTempo, 0x20))  // 32 and below: ignored
      .At(1, 0, Command(kCmdSetTempo, 0x21))
      .At(2, 0, Command(kCmdSetSpeed, 3));
  Play(song, 1);
  EXPECT_EQ(player.GetTempo(), 255);
  PlayTicks(1);
  EXPECT_EQ(player.GetTempo(), 33);
  EXPECT_EQ(State().TickIncrement, TickIncrement(13, 1000));  // 2 x 33 / 5 ticks per second
  PlayTicks(1);
  EXPECT_EQ(player.GetSpeed(), 3);
  EXPECT_EQ(State().SongSpeed, 3);
  EXPECT_EQ(State().TickCountdown, 3);
}

TEST_F(PlaySequence, PatternWithoutDataPlaysItsRowsEmpty) {
  TestSong song = Positions(1);
  song.orders = {0, 7};  // pattern 7 is not in the file
  song.patterns[0].rows = 2;
  const Trace trace = Play(song, 2 + 64 + 1);
  EXPECT_EQ(trace[2], std::make_pair(1, 0));
  EXPECT_EQ(trace[65], std::make_pair(1, 63));
  EXPECT_EQ(trace[66], std::make_pair(0, 0));
}

// A break to a row past the next pattern's end (an XM pattern of 16 rows, row 40 asked for)
// starts that pattern at its first row, as the XM tracker plays it; it used to play one empty
// row 40 and skip the whole pattern.
TEST_F(PlaySequence, BreakPastAShortPatternsEndStartsItAtRowZero) {
  TestSong song = Positions(3);
  song.patterns[1].rows = 16;
  song.patterns[0].At(0, 0, Command(kCmdPatternBreak, 40));
  EXPECT_EQ(Play(song, 3), (Trace{{0, 0}, {1, 0}, {1, 1}}));
}

// A loop start remembered from a longer pattern has no stored row in a short one: it plays as
// one empty row (never as the bytes of the next pattern), and the next row tick moves on.
TEST_F(PlaySequence, LoopBackPastAShortPatternsEndPlaysAnEmptyRow) {
  TestSong song = Positions(3);
  song.patterns[0].rows = 41;
  song.patterns[0].At(40, 0, Command(kCmdPatternLoop, 0));
  song.patterns[1].rows = 2;
  song.patterns[1].At(1, 0, Command(kCmdPatternLoop, 1));
  song.patterns[2].At(0, 1, Note(0x40, 0));
  const Trace trace = Play(song, 41 + 2 + 2);
  EXPECT_EQ(Trace(trace.end() - 4, trace.end()), (Trace{{1, 0}, {1, 1}, {1, 40}, {2, 0}}));
  for (unsigned k = 0; k < 4; ++k) EXPECT_EQ(Channel(k).Triggered, k == 1 ? 1 : 0);
}

// Deliberate: GetOrder reads NextOrder - 1, so in the row of a jump it already shows the
// position before the target, while the pattern being played is still the jump's.
TEST_F(PlaySequence, GetOrderDuringAJumpRowShowsThePositionBeforeTheTarget) {
  TestSong song = Positions(4);
  song.patterns[0].At(0, 0, Command(kCmdPositionJump, 3));
  Play(song, 1);
  EXPECT_EQ(State().CurrentOrder, 0);
  EXPECT_EQ(player.GetOrder(), 2);
  PlayTicks(1);
  EXPECT_EQ(player.GetOrder(), 3);
}

// A start begins at order 0, row 0, whatever was pending when the song was stopped: a
// pattern break waiting for the next row (it used to begin at order 1, row 5), a song-wide
// loop about to jump back (it used to begin at row 2, and its count ran on).
TEST_F(PlaySequence, AStartBeginsAtOrderZeroRowZeroWhateverWasPending) {
  TestSong withBreak = Positions(2);
  withBreak.patterns[0].At(0, 0, Command(kCmdPatternBreak, 5));
  TestSong withLoop = Positions(1);
  withLoop.patterns[0].At(2, 0, Command(kCmdPatternLoop, 0x80)).At(3, 1, Command(kCmdPatternLoop, 0x81));
  struct Case {
    const char* what;
    TestSong song;
    unsigned ticksBeforeStop;
    Trace afterStart;
  };
  const Case cases[] = {
      {"pattern break", withBreak, 1, {{0, 0}, {1, 5}}},
      {"song-wide loop", withLoop, 4, {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 2}, {0, 3}, {0, 4}}},
  };
  for (const Case& c : cases) {
    Install(c.song);
    player.StartPlayback(255, 36, false);
    PlayTicks(c.ticksBeforeStop);
    player.StopPlayback();
    player.StartPlayback(255, 36, false);
    EXPECT_EQ(player.GetOrder(), 0) << c.what;
    EXPECT_EQ(player.GetRow(), 0) << c.what;
    EXPECT_EQ(PlayTicks(static_cast<unsigned>(c.afterStart.size())), c.afterStart) << c.what;
    player.StopPlayback();
  }
}

TEST_F(PlaySequence, GetOrderIsZeroBeforeTheStart) {
  Install(Positions(3));
  EXPECT_EQ(player.GetOrder(), 0);
  EXPECT_EQ(player.GetRow(), 0);
}

}  // namespace
}  // namespace player::play_testing
