// The XM files of installed Debian packages: each loads with the header facts of the file,
// and every sample is in the bank the placement rules choose, holding what a plain delta
// decode of the file gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "tests/player/module_fixture.h"
#include "tests/real_modules.h"

namespace player {
namespace {

using testing::FirstDifference;
using testing::IsXm;
using testing::ModuleLoad;
using testing::ReadHostFile;

std::uint16_t Le16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return Le16(b, at) | std::uint32_t{Le16(b, at + 2)} << 16;
}

// The card as the placement rules fill it with DMA uploads (usages rounded to 32 bytes).
struct CardModel {
  std::array<std::uint64_t, 4> usage{};
  static constexpr std::uint64_t kBank = 0x40000;

  // Returns the card address, or -1 when the sample finds no room.
  long Place8(std::uint64_t end) {
    const std::uint64_t need = end + 1;
    for (unsigned b = 0; b < 4; ++b) {
      if (kBank - usage[b] >= need) return Take(b, need);
    }
    for (unsigned b = 0; b + 1 < 4; ++b) {
      const std::uint64_t free = kBank - usage[b];
      if (usage[b + 1] == 0 && need - free <= kBank) {
        const long address = static_cast<long>(b * kBank + usage[b]);
        usage[b + 1] = need - free;
        usage[b] = kBank;
        return Round(address);
      }
    }
    return Round(-1);
  }
  long Place16(std::uint64_t end) {
    const std::uint64_t need = end + 2;
    for (unsigned b = 0; b < 4; ++b) {
      if (kBank - usage[b] >= need) return Take(b, need);
    }
    return -2;  // no room as 16-bit data
  }
  long Take(unsigned b, std::uint64_t need) {
    const long address = static_cast<long>(b * kBank + usage[b]);
    usage[b] += need;
    return Round(address);
  }
  long Round(long address) {
    for (std::uint64_t& u : usage) u = (u + 31) / 32 * 32;
    return address;
  }
};

TEST(XmRealFiles, LoadWithTheFactsOfTheFile) {
  unsigned loaded = 0;
  // A file's name does not always say its format: the signature does.
  for (const auto& path : real_modules::Installed({".mod", ".xm"})) {
    SCOPED_TRACE(path.filename().string());
    const std::vector<std::uint8_t> b = ReadHostFile(path);
    if (!IsXm(b)) continue;
    ModuleLoad load;
    ASSERT_EQ(load.LoadHostFile(path, /*useDma=*/1), 0);
    ++loaded;
    const Song& song = load.song;
    EXPECT_EQ(std::string(song.SongName.data()),
              std::string(b.begin() + 17, std::find(b.begin() + 17, b.begin() + 37, 0)));
    EXPECT_EQ(song.OrderCount, Le16(b, 0x40));
    EXPECT_EQ(song.RestartOrder, Le16(b, 0x42));
    EXPECT_EQ(song.ChannelCount, Le16(b, 0x44));
    EXPECT_EQ(song.PatternCount, Le16(b, 0x46));
    EXPECT_EQ(song.InstrumentCount, Le16(b, 0x48));
    EXPECT_EQ(song.LinearFrequencies, b[0x4A] & 1);
    EXPECT_EQ(song.InitialSpeed, b[0x4C]);
    EXPECT_EQ(song.InitialTempo, b[0x4E]);
    EXPECT_TRUE(std::equal(b.begin() + 0x50, b.begin() + 0x50 + song.OrderCount, song.OrderList.begin()));

    std::size_t at = 0x3C + Le32(b, 0x3C);
    for (unsigned p = 0; p < song.PatternCount; ++p) {
      EXPECT_EQ(song.PatternLastRow[p], static_cast<std::uint8_t>(Le16(b, at + 5) - 1)) << "pattern " << p;
      at += Le32(b, at) + Le16(b, at + 7);
    }

    CardModel card;
    for (unsigned i = 0; i < song.InstrumentCount; ++i) {
      const unsigned samples = Le16(b, at + 27);
      const std::uint32_t sampleHeaderSize = samples ? Le32(b, at + 29) : 0;
      ASSERT_EQ(load.Instrument(i).SampleCount, samples) << "instrument " << i;
      at += Le32(b, at);
      std::size_t data = at + samples * sampleHeaderSize;
      for (unsigned s = 0; s < samples; ++s, at += sampleHeaderSize) {
        SCOPED_TRACE("instrument " + std::to_string(i) + " sample " + std::to_string(s));
        const std::uint32_t length = Le32(b, at);
        const std::uint32_t loopStart = Le32(b, at + 4);
        const std::uint32_t loopLength = Le32(b, at + 8);
        const std::uint8_t type = b[at + 14];
        const bool loops = loopLength != 0 && (type & 3) != 0;
        const std::uint64_t loopEnd = std::uint64_t{loopStart} + loopLength;
        std::uint32_t end = loops && loopEnd <= length ? static_cast<std::uint32_t>(loopEnd) : length;
        const bool sixteen = (type & 0x10) != 0;
        long address = sixteen ? card.Place16(end) : card.Place8(end);
        unsigned bits = sixteen ? 1 : 0;
        if (address == -2) {
          bits = 2;
          end /= 2;
          address = card.Place8(end);
        }
        const SampleRecord r = load.Sample(i, s);
        // The plain delta decode of the file's data.
        std::vector<std::uint8_t> decoded;
        std::uint16_t previous = 0;
        for (std::uint32_t k = 0; sixteen ? k + 1 < length : k < length; k += sixteen ? 2 : 1) {
          if (sixteen) {
            previous = static_cast<std::uint16_t>(previous + Le16(b, data + k));
            if (bits == 2) {
              decoded.push_back(static_cast<std::uint8_t>(previous >> 8));
            } else {
              decoded.push_back(static_cast<std::uint8_t>(previous));
              decoded.push_back(static_cast<std::uint8_t>(previous >> 8));
            }
          } else {
            previous = static_cast<std::uint8_t>(previous + b[data + k]);
            decoded.push_back(static_cast<std::uint8_t>(previous));
          }
        }
        data += length;
        if (address < 0) {
          EXPECT_EQ(r.SampleEnd, 0u);
          EXPECT_EQ(r.Muted, 1);
          continue;
        }
        EXPECT_EQ(r.CardAddress, static_cast<std::uint32_t>(address));
        EXPECT_EQ(r.SampleBits, bits);
        EXPECT_EQ(r.SampleLength, bits == 2 ? length / 2 : length);
        EXPECT_EQ(r.SampleEnd, end);
        if (bits == 1) {
          EXPECT_EQ(r.CardAddress / 0x40000, (r.CardAddress + end + 1) / 0x40000) << "crosses a bank";
        }
        decoded.resize(end);
        EXPECT_EQ(FirstDifference(load.CardBytes(r.CardAddress, end), decoded), -1);
      }
      at = data;
    }
    EXPECT_EQ(song.ModuleBytes, at);
    for (unsigned bank = 0; bank < 4; ++bank) EXPECT_EQ(song.CardBankUsage[bank], card.usage[bank]) << bank;
  }
  if (loaded == 0) GTEST_SKIP() << "no XM file installed; " << real_modules::kHowToInstall;
}

}  // namespace
}  // namespace player
