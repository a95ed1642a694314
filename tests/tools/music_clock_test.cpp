// "zorbel2.s3m" played by the show's player on the card, read every millisecond the way the
// scenes read it: the order positions the timeline waits for, their lengths, the channel
// levels the pictures follow, the effects the music is written with as the levels show
// them, and the card's summed output.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <numeric>

#include "machine/sound.h"
#include "player/player.h"
#include "tests/tools/show_files.h"

namespace tools_test {
namespace {

struct Reading {
  double seconds;
  int order, row;
  std::array<std::uint8_t, 14> level;
};

// The loudest sample the card sums, and how many would clip in a 16-bit output at 0 dB.
class PeakSink : public machine::SoundSink {
 public:
  void WriteFrames(const std::int32_t* interleaved, std::size_t frames, unsigned, machine::Nanoseconds) override {
    for (std::size_t i = 0; i < 2 * frames; ++i) {
      const int v = interleaved[i];
      peak = std::max(peak, std::abs(v));
      clipped += v >= 32767 || v <= -32768;
    }
  }
  int peak = 0;
  long clipped = 0;
};

class MusicClock : public ShowMachine {
 protected:
  // Plays from the start until `untilOrder` has played for a while, reading every 1 ms.
  void Play(int untilOrder) {
    player::Player p(m);
    const int code = RunAsShow([&] {
      p.SetGusIrq(p.GetUltrasndIrq());
      p.SetGusDma(p.GetUltrasndDma());
      p.SetGusPort(p.GetUltrasndPort());
      ASSERT_EQ(p.LoadModule("zorbel2.s3m", 0, false), 0);
      orderCount = p.GetOrderCount();
      m.RenderSoundToNow();
      m.SetSoundSink(&output);
      p.StartPlayback(255, 36, true);
      const machine::Nanoseconds start = m.Now();
      for (int ms = 1; ms <= 230'000; ++ms) {
        m.Time().AdvanceTo(start + ms * machine::kMillisecond);
        Reading r{ms / 1000.0, p.GetOrder(), p.GetRow(), {}};
        for (int ch = 0; ch < 14; ++ch) r.level[ch] = p.GetChannelLevel(static_cast<std::uint16_t>(ch));
        readings.push_back(r);
        if (ms % 100 == 0) m.RenderSoundToNow();
        if (r.order == untilOrder && r.row >= 8) break;
      }
      m.RenderSoundToNow();
      m.SetSoundSink(nullptr);
      p.StopPlayback();
      p.FreeModule();
    });
    ASSERT_EQ(code, 0) << Console();
    for (const Reading& r : readings) {
      if (!orderStart.count(r.order)) orderStart[r.order] = r.seconds;
    }
  }
  std::vector<const Reading*> During(int first, int last) const {
    std::vector<const Reading*> out;
    for (const Reading& r : readings)
      if (r.order >= first && r.order <= last) out.push_back(&r);
    return out;
  }
  // How many times the channel's level rises above `threshold` during the orders.
  int Onsets(int first, int last, int channel, int threshold) const {
    int count = 0;
    bool above = false;
    for (const Reading* r : During(first, last)) {
      const bool now = r->level[channel] > threshold;
      count += now && !above;
      above = now;
    }
    return count;
  }
  double MeanLevel(int first, int last, int channel) const {
    const auto span = During(first, last);
    double sum = 0;
    for (const Reading* r : span) sum += r->level[channel];
    return span.empty() ? 0 : sum / span.size();
  }
  // The times at which the channel's level jumps up by at least `rise` within a
  // millisecond (a note starting, or a volume set or slid upwards), during the orders.
  std::vector<double> Jumps(int first, int last, int channel, int rise) const {
    std::vector<double> out;
    const Reading* before = nullptr;
    for (const Reading* r : During(first, last)) {
      if (before && r->level[channel] >= before->level[channel] + rise) out.push_back(r->seconds);
      before = r;
    }
    return out;
  }

  int orderCount = 0;
  std::vector<Reading> readings;
  std::map<int, double> orderStart;
  PeakSink output;
};

TEST_F(MusicClock, TheSongKeepsTheShowsTimeline) {
  Play(25);
  ASSERT_GE(orderCount, 26);
  for (int o = 0; o <= 25; ++o) ASSERT_TRUE(orderStart.count(o)) << "order " << o << " is reached in order";
  EXPECT_GE(orderStart[25] - orderStart[0], 160) << "orders 0-24 last";
  const double calm = orderStart[20] - orderStart[16];
  EXPECT_GE(calm, 19);
  EXPECT_LE(calm, 23) << "the falling text's twenty lines, one a second";
  // Scene 5 ends at order 15 once the row is 30 or less; the title scene needs the order.
  EXPECT_GE(orderStart[16] - orderStart[15], 3);

  // Scene 1's brightness is channel 2's level + 1 of 64: at least half on average.
  EXPECT_GE((MeanLevel(0, 6, 2) + 1) / 64, 0.5);
  for (int o = 1; o <= 6; ++o) EXPECT_GE(MeanLevel(o, o, 2), 32) << "order " << o;
  // The beat: channel 13 above 55 on every beat from the drop (half time in order 7).
  for (int o = 5; o <= 9; ++o) EXPECT_GE(Onsets(o, o, 13, 55), o == 7 ? 8 : 16) << "order " << o;
  // Scene 3's object size (Random(4) + channel 2's level): in 40..67 most of the time.
  const auto object = During(8, 9);
  const auto inRange = std::count_if(object.begin(), object.end(), [](const Reading* r) { return r->level[2] >= 40; });
  EXPECT_GE(inRange, static_cast<long>(object.size() * 9 / 10));
  // The warp turns round on a few loud accents of channel 8.
  for (int o = 10; o <= 11; ++o) {
    EXPECT_GE(Onsets(o, o, 8, 60), 1) << "order " << o;
    EXPECT_LE(Onsets(o, o, 8, 60), 6) << "order " << o;
  }
  // Colour 42 pulses when channel 2 reaches 63: on a few accents per order of the finale,
  // and black most of the time.
  for (int o = 20; o <= 24; ++o) {
    EXPECT_GE(Onsets(o, o, 2, 62), 2) << "order " << o;
    const auto span = During(o, o);
    const auto white = std::count_if(span.begin(), span.end(), [](const Reading* r) { return r->level[2] >= 63; });
    EXPECT_LE(white, static_cast<long>(span.size() / 10)) << "order " << o;
  }
  // The strips jitter by level x 0..2 pixels: moderate levels, with some movement.
  for (int ch : {0, 1, 3, 4}) {
    EXPECT_LE(MeanLevel(1, 4, ch), 24) << "channel " << ch;
    EXPECT_GE(MeanLevel(1, 4, ch), 2) << "channel " << ch;
  }
  for (int ch : {11, 12}) {
    EXPECT_LE(MeanLevel(4, 5, ch), 32) << "channel " << ch;
    EXPECT_GE(MeanLevel(4, 5, ch), 2) << "channel " << ch;
  }
}

// The intro's chord swells in by volume slides, and the picture's brightness with it: each
// beat's mean level well above the one before until the chord nears the top, then high (it
// breathes with the beat) to the end of the order.
TEST_F(MusicClock, TheIntroSwellsInAndThePictureWithIt) {
  Play(1);
  std::array<double, 16> sum{};
  std::array<int, 16> count{};
  for (const Reading* r : During(0, 0)) {
    sum[r->row / 4] += r->level[2];
    ++count[r->row / 4];
  }
  std::array<double, 16> beat{};
  for (int k = 0; k < 16; ++k) beat[k] = count[k] ? sum[k] / count[k] : 0;
  EXPECT_LT(beat[0], 16) << "the chord starts almost silent";
  for (int k = 1; k <= 4; ++k) EXPECT_GT(beat[k], beat[k - 1] + 5) << "beat " << k;
  for (int k = 6; k < 16; ++k) EXPECT_GE(beat[k], 50) << "beat " << k;
  // The level follows the slides tick by tick: it rises on most of the order's ticks,
  // although the chord starts only four notes.
  EXPECT_GE(Jumps(0, 0, 2, 1).size(), 150u);
}

// The lead's echo on channel 12 starts a row and three ticks (180 ms) after each struck
// lead note, by note delay.
TEST_F(MusicClock, TheEchoFollowsTheLeadByNoteDelay) {
  Play(10);
  const std::vector<double> lead = Jumps(8, 9, 6, 8), echo = Jumps(8, 9, 12, 8);
  ASSERT_GE(lead.size(), 30u);
  ASSERT_GE(echo.size(), 30u);
  int onTime = 0;
  for (double e : echo) {
    const auto before = std::lower_bound(lead.begin(), lead.end(), e);
    if (before == lead.begin()) continue;
    const double late = e - *std::prev(before);
    onTime += late > 0.178 && late < 0.182;
  }
  EXPECT_GE(onTime, static_cast<int>(echo.size()) - 2) << "of " << echo.size() << " echoes";
}

// The snare roll into the drop is one note retriggered: the level jumps on every hit,
// more than two dozen times in the last bar of order 4, climbing as the hits get louder.
TEST_F(MusicClock, TheSnareRollIsRetriggered) {
  Play(5);
  std::vector<const Reading*> roll;
  for (const Reading* r : During(4, 4))
    if (r->row >= 48) roll.push_back(r);
  ASSERT_FALSE(roll.empty());
  int hits = 0, loudestEarly = 0, loudestLate = 0;
  for (std::size_t i = 1; i < roll.size(); ++i) {
    hits += roll[i]->level[3] > roll[i - 1]->level[3];
    int& loudest = roll[i]->row < 56 ? loudestEarly : loudestLate;
    loudest = std::max(loudest, static_cast<int>(roll[i]->level[3]));
  }
  EXPECT_GE(hits, 25);
  EXPECT_GT(loudestLate, loudestEarly + 8);
}

// Fourteen voices summed on the card leave headroom: no sample of the whole song on the
// rails of the 16-bit output, nor within a quarter of a decibel of them.
TEST_F(MusicClock, TheCardsSumNeverClips) {
  Play(25);
  EXPECT_EQ(output.clipped, 0);
  EXPECT_LT(output.peak, 31800);
  EXPECT_GT(output.peak, 16384) << "and the song is not timid either";
}

}  // namespace
}  // namespace tools_test
