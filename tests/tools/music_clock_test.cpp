// "zorbel2.s3m" played by the show's player on the card, read every millisecond the way the
// scenes read it: the order positions the timeline waits for, their lengths, and the
// channel levels the pictures follow.
#include <array>
#include <map>
#include <numeric>

#include "player/player.h"
#include "tests/tools/show_files.h"

namespace tools_test {
namespace {

struct Reading {
  double seconds;
  int order, row;
  std::array<std::uint8_t, 14> level;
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
      p.StartPlayback(255, 36, true);
      const machine::Nanoseconds start = m.Now();
      for (int ms = 1; ms <= 230'000; ++ms) {
        m.Time().AdvanceTo(start + ms * machine::kMillisecond);
        Reading r{ms / 1000.0, p.GetOrder(), p.GetRow(), {}};
        for (int ch = 0; ch < 14; ++ch) r.level[ch] = p.GetChannelLevel(static_cast<std::uint16_t>(ch));
        readings.push_back(r);
        if (r.order == untilOrder && r.row >= 8) break;
      }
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

  int orderCount = 0;
  std::vector<Reading> readings;
  std::map<int, double> orderStart;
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

}  // namespace
}  // namespace tools_test
