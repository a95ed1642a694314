// The card's side of loading: ULTRASND, the reset, both placements, both upload paths on
// 8- and 16-bit DMA channels with the bank split and the 65,536-byte case, the loop-end fix,
// and a load without a card that never touches a port below 200h.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "player/load/card.h"
#include "player/load/load_frame.h"
#include "tests/player/module_fixture.h"

namespace player {
namespace {

using testing::Bytes;
using testing::LoadFixture;
using testing::Ramp;
using testing::S3mBuilder;

// At most 12 characters are copied, which is exactly the length of "220,1,1,11,7"; a shorter value
// leaves zero bytes behind it, so the parsers find the text's end.
UltrasndText Text(const std::string& value) {
  UltrasndText t{};
  std::copy_n(value.begin(), std::min<std::size_t>(value.size(), 12), t.begin());
  return t;
}

// The three parsers work on the same text independently of each other: a rejected port gives 0
// while the DMA and IRQ fields of that text are still returned.
TEST(Ultrasnd, Parsing) {
  struct Case {
    const char* value;
    std::uint16_t port;
    std::uint8_t dma, irq;
  };
  // Of the five fields the first, second and fourth count: "260,7,7,15,5" gives port 260h, DMA 7
  // and IRQ 15, and the closing 5 is not used. A field that is not a number reads as 0.
  const Case cases[] = {
      {"220,1,1,11,7", 0x220, 1, 11},
      {"240,5,5,7,7", 0x240, 5, 7},
      {"260,7,7,15,5", 0x260, 7, 15},
      {"210,3,3,5,5", 0x210, 3, 5},
      {"230,12,1,2,2", 0x230, 12, 2},  // a DMA field of two digits (no such channel)
      {"", 0, 0, 0},
      {"270,1,1,11,7", 0, 1, 11},  // a port digit past 6: no card
      {"220", 0x220, 0, 0},        // fields missing: 0
      {"220,1", 0x220, 1, 0},
      {"220,x,1,y,7", 0x220, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseUltrasndPort(Text(c.value)), c.port) << c.value;
    EXPECT_EQ(ParseUltrasndDma(Text(c.value)), c.dma) << c.value;
    EXPECT_EQ(ParseUltrasndIrq(Text(c.value)), c.irq) << c.value;
  }
}

// The settings are available right after construction, with no load or explicit detection call in
// between.
TEST(Ultrasnd, FromTheEnvironmentAndAbsent) {
  machine::Machine withCard(machine::MachineOptions{"240,5,5,7,7", {}, 1.0});
  Player a(withCard);
  EXPECT_EQ(a.GetUltrasndPort(), 0x240);
  EXPECT_EQ(a.GetUltrasndDma(), 5);
  EXPECT_EQ(a.GetUltrasndIrq(), 7);
  machine::Machine without(machine::MachineOptions{"", {}, 1.0});
  Player b(without);
  EXPECT_EQ(b.GetUltrasndPort(), 0);
  EXPECT_EQ(b.GetUltrasndDma(), 0);
  EXPECT_EQ(b.GetUltrasndIrq(), 0);
}

// A port device that records every access and passes it on to the device it covers.
class PortSpy : public machine::PortDevice {
 public:
  // The old device must be fetched before Map puts the spy in its place, or the spy would record
  // itself and forward to itself without end. A port without a device is stored as null. The
  // unsigned counter lets a range end at FFFFh without wrapping.
  PortSpy(machine::PortBus& bus, std::uint16_t first, std::uint16_t last) : bus_(bus) {
    for (unsigned p = first; p <= last; ++p) {
      covered_[static_cast<std::uint16_t>(p)] = bus.DeviceAt(static_cast<std::uint16_t>(p));
      bus.Map(static_cast<std::uint16_t>(p), static_cast<std::uint16_t>(p), this);
    }
  }
  // Puts each port back as it was, so a spy in a loop body covers its ports for that pass only.
  // The bus must outlive the spy, because it is used here.
  ~PortSpy() override {
    for (const auto& [port, device] : covered_) {
      if (device) bus_.Map(port, port, device);
      else bus_.Unmap(port, port);
    }
  }
  // The bus holds the address of this one object. A copy would not be mapped, yet its destructor
  // would restore the ports and cut the original off.
  PortSpy(const PortSpy&) = delete;
  PortSpy& operator=(const PortSpy&) = delete;
  std::uint8_t InByte(std::uint16_t port) override {
    ++accesses;
    machine::PortDevice* d = covered_[port];
    // A covered port with no device behind it reads as FFh, and the access is still counted.
    return d ? d->InByte(port) : 0xFF;
  }
  void OutByte(std::uint16_t port, std::uint8_t value) override {
    ++accesses;
    writes.push_back({port, value});
    if (machine::PortDevice* d = covered_[port]) d->OutByte(port, value);
  }
  // The 16-bit values written to `port` as low/high byte pairs.
  std::vector<unsigned> PairsWrittenTo(std::uint16_t port) const {
    // The pairing relies on the first recorded byte being a low byte, so a spy has to be installed
    // between complete pairs. The controller takes both halves through the same port.
    std::vector<unsigned> values;
    std::vector<std::uint8_t> bytes;
    for (const auto& [p, v] : writes) {
      if (p == port) bytes.push_back(v);
    }
    // Bytes 0Fh, 27h become 270Fh = 9999. A last byte without a partner is dropped.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) values.push_back(bytes[i] | bytes[i + 1] << 8);
    return values;
  }
  unsigned accesses = 0;
  // Kept in the order written, over all covered ports together; PairsWrittenTo picks out one port.
  std::vector<std::pair<std::uint16_t, std::uint8_t>> writes;

 private:
  machine::PortBus& bus_;
  // The device each port had before the spy, null where there was none.
  std::map<std::uint16_t, machine::PortDevice*> covered_;
};

class NoCard : public LoadFixture {
 protected:
  NoCard() : LoadFixture(std::string{}) {}
};

// Loading without a card must still leave a usable song with its full sample lengths. Ports below
// 200h belong to the PC's own chips, the DMA controllers among them, so the spy stays in place
// over all three loads and its count is checked once at the end.
TEST_F(NoCard, KeepsTheSongAndTouchesNoPortBelow200h) {
  ASSERT_EQ(m.Card(), nullptr);
  EXPECT_EQ(player.Gus().GusPort, 0);
  S3mBuilder b;
  b.instruments.push_back(S3mBuilder::Instrument::Of(Ramp(3000)).WithLoop(100, 3000));
  const Bytes file = b.Build();
  PortSpy spy(m.Ports(), 0x000, 0x1FF);
  // Even with a DMA channel set and DMA asked for.
  for (const std::uint8_t dma : {0, 1, 5}) {
    // Set again before each load, so channel 0, an 8-bit channel and a 16-bit channel all go
    // through the same path; FreeModule at the end of the pass gives the next load an empty start.
    player.SetGusDma(dma);
    ASSERT_EQ(Load(file, /*useDma=*/true), kLoaded) << int{dma};
    EXPECT_EQ(player.GetSampleLength(0, 0), 3000u);
    EXPECT_EQ(player.GetSampleEnd(0, 0), 3000u);
    EXPECT_EQ(player.CurrentSong().OrderCount, 1);
    player.FreeModule();
  }
  EXPECT_EQ(spy.accesses, 0u);
}

class Settings : public LoadFixture {};

// Channel 0 overrides the request for DMA: the load clears UseDmaUpload and leaves ports 00h to
// 0Fh, the first DMA controller, alone.
TEST_F(Settings, DmaChannelZeroUploadsByPortWritesAndInputsGoToTheMixBits) {
  player.SetGusDma(0);
  S3mBuilder b;
  b.instruments.push_back(S3mBuilder::Instrument::Of(Ramp(200)));
  PortSpy dmaPorts(m.Ports(), 0x00, 0x0F);
  ASSERT_EQ(Load(b.Build(), /*useDma=*/true), kLoaded);
  EXPECT_EQ(dmaPorts.accesses, 0u);
  // S3M samples are unsigned here and the card plays signed ones, so the upload flips the top bit
  // of each byte.
  EXPECT_EQ(CardBytes(0, 1)[0], Ramp(200)[0] ^ 0x80);
  EXPECT_EQ(player.Load().UseDmaUpload, 0);

  // The line input bit is 1 when the input is off, the microphone bit is 4 when it is on. At start
  // that makes 1 + 0 = 1; with both inputs switched on it is 0 + 4 = 4.
  EXPECT_EQ(player.Gus().MixInputBits(), 1) << "line input off, microphone off at start";
  player.SetLineInput(1);
  player.SetMicInput(1);
  EXPECT_EQ(player.Gus().LineInputOff, 0);
  EXPECT_EQ(player.Gus().MicInputOn, 4);
  EXPECT_EQ(player.Gus().MixInputBits(), 4);
}

// Drives the loading functions directly, without the player. The tests change song, state, gus and
// link between calls and read the results from them, since load works on these same objects.
class Card : public LoadFixture {
 protected:
  Card() : load(m, song, state, gus, link) {
    gus.GusPort = 0x220;
    gus.GusDma = 1;
    gus.GusIrq = 11;
  }
  std::span<std::uint8_t> scratch() { return m.Mem().Bytes(kScratchLinear, kScratchBytes); }
  // Neighbouring bytes differ by 3, and the i >> 8 term moves each 256-byte page on by one: byte 0
  // is the seed, byte 256 is seed + 1. Data that lands a whole page off therefore does not match.
  void FillScratch(std::uint32_t count, std::uint8_t seed) {
    for (std::uint32_t i = 0; i < count; ++i) scratch()[i] = static_cast<std::uint8_t>(seed + i * 3 + (i >> 8));
  }
  // Must keep the same formula as FillScratch. It computes the bytes afresh instead of reading the
  // scratch area, so the comparison doesn't depend on what an upload leaves there.
  Bytes Expected(std::uint32_t count, std::uint8_t seed) {
    Bytes b(count);
    for (std::uint32_t i = 0; i < count; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 3 + (i >> 8));
    return b;
  }
  Song song;
  LoadState state;
  GusConfig gus;
  PlaybackLink link;
  // Declared last because it is built from the members above, which have to exist before it and
  // outlive it.
  LoadContext load;
};

TEST_F(Card, ResetSetsVoicesLatchesAndVolumes) {
  // A value no voice count can have, so the check below also proves that the callback ran.
  std::uint16_t stored = 0xFFFF;
  link.StoreRateConstant = [&](std::uint16_t used) { stored = used; };
  song.UsedChannels = 20;
  ResetCard(load);
  machine::Gf1& card = *m.Card();
  EXPECT_EQ(gus.ActiveVoices, 20);
  EXPECT_EQ(stored, 20);
  EXPECT_EQ(card.ActiveVoices(), 20);
  EXPECT_EQ(card.IrqLine(), 11);
  EXPECT_EQ(card.DmaChannel(), 1);
  EXPECT_EQ(card.ResetRegister(), 7);
  EXPECT_EQ(gus.DmaPrimed, 0);
  // The first and the last of the 20 active voices stand for the whole range.
  for (int v : {0, 19}) {
    EXPECT_EQ(card.Voice(v).rampRate, 0x1F) << v;
    // 4E20h is 20000: the offset alone, as no FirstVolumeEntry callback is set yet. The second
    // reset adds the table's 1000h to it, giving 4096 + 20000 = 24096.
    EXPECT_EQ(card.Voice(v).volume, 0x4E20) << v;
    EXPECT_EQ(card.Voice(v).control & 3, 3) << v;
  }
  // Fewer channels give 14 voices; the volume floor comes from playback's table.
  song.UsedChannels = 4;
  link.FirstVolumeEntry = [] { return std::uint16_t{0x1000}; };
  gus.GusIrq = 5;
  gus.GusDma = 5;
  ResetCard(load);
  EXPECT_EQ(card.ActiveVoices(), 14);
  EXPECT_EQ(card.IrqLine(), 5);
  EXPECT_EQ(card.DmaChannel(), 5);
  EXPECT_EQ(card.Voice(13).volume, 0x1000 + 20000);
}

// SampleBits is 0 for 8-bit data, 1 for 16-bit and 2 for 16-bit data kept as 8-bit. End and length
// start out equal.
SampleRecord WithEnd(std::uint32_t end, std::uint8_t bits = 0) {
  SampleRecord s;
  s.SampleEnd = end;
  s.SampleLength = end;
  s.SampleBits = bits;
  return s;
}

TEST_F(Card, LinearPlacement) {
  SampleRecord a = WithEnd(1000), b = WithEnd(2000);
  ASSERT_TRUE(PlaceSampleLinear(load, a));
  ASSERT_TRUE(PlaceSampleLinear(load, b));
  EXPECT_EQ(a.CardAddress, 0u);
  // Linear placement keeps one spare byte after each sample: 1000 + 1 = 1001 is the next start,
  // and 1001 + 2001 = 3002 the usage. Without DMA nothing is rounded.
  EXPECT_EQ(b.CardAddress, 1001u);
  EXPECT_EQ(song.CardBankUsage[0], 3002u);

  song.CardBankUsage = {};
  state.UseDmaUpload = 1;
  a = WithEnd(1000);
  b = WithEnd(2000);
  PlaceSampleLinear(load, a);
  PlaceSampleLinear(load, b);
  // With DMA the usage rises to a multiple of 32 after each sample: 1001 becomes 1024, then 1024 +
  // 2001 = 3025 becomes 3040.
  EXPECT_EQ(b.CardAddress, 1024u);
  EXPECT_EQ(song.CardBankUsage[0], 3040u);

  // Across 40000h: bank 0 full, bank 1 the rest.
  state.UseDmaUpload = 0;
  song.CardBankUsage = {0x3FF00, 0, 0, 0};
  // 1FFh bytes and the spare one make 200h: 100h fill bank 0 and 100h open bank 1.
  SampleRecord across = WithEnd(0x1FF);
  ASSERT_TRUE(PlaceSampleLinear(load, across));
  EXPECT_EQ(across.CardAddress, 0x3FF00u);
  EXPECT_EQ(song.CardBankUsage, (std::array<std::uint32_t, 4>{0x40000, 0x100, 0, 0}));
}

TEST_F(Card, LinearPlacementAtTheCardsEnd) {
  // Ends with its spare byte at FFFFFh: placed, every bank full.
  song.CardBankUsage = {0x40000, 0x40000, 0x40000, 0x3FF00};
  SampleRecord last = WithEnd(0xFF);
  ASSERT_TRUE(PlaceSampleLinear(load, last));
  EXPECT_EQ(last.CardAddress, 0xFFF00u);
  EXPECT_EQ(song.CardBankUsage, (std::array<std::uint32_t, 4>{0x40000, 0x40000, 0x40000, 0x40000}));
  // No room left: not placed, plays silent, nothing moves.
  SampleRecord none = WithEnd(10);
  // A loop is set so that the test can see the failed placement clear it.
  none.LoopStart = 2;
  none.LoopType = 1;
  EXPECT_FALSE(PlaceSampleLinear(load, none));
  EXPECT_FALSE(SamplePlaced(none));
  EXPECT_EQ(none.SampleEnd, 0u);
  EXPECT_EQ(none.LoopType, 0);
  EXPECT_EQ(none.Muted, 1);
  // The length survives while the end drops to 0, so the song still knows how long the sample was.
  EXPECT_EQ(none.SampleLength, 10u);
  EXPECT_EQ(song.CardBankUsage[3], 0x40000u);
}

// Bank placement reserves two spare bytes and keeps 16-bit samples inside one bank of 262,144
// bytes; 8-bit samples may run on into the next.
TEST_F(Card, BankPlacement) {
  struct Step {
    const char* what;
    std::array<std::uint32_t, 4> before;
    std::uint32_t end;
    std::uint8_t bits;
    bool dma;
    bool placed;
    std::uint32_t address;
    std::uint8_t bitsAfter;
    std::array<std::uint32_t, 4> after;
  };
  // The second step takes 300000 / 2 + 2 = 150,002 bytes. In the run-on step bank 0 has 62,144
  // bytes left, so 300,002 - 62,144 = 237,858 go to bank 1. An unplaced sample gets address
  // 100000h, just past the card's 1 MB.
  const Step steps[] = {
      // clang-format off
      {"16-bit 200 KB past 100 KB in bank 0 goes to bank 1", {102400, 0, 0, 0}, 204800, 1, false, true, 0x40000, 1,
       {102400, 204802, 0, 0}},
      {"16-bit 300,000 bytes fits no bank: 8-bit, halved", {0, 0, 0, 0}, 300000, 1, false, true, 0, 2,
       {150002, 0, 0, 0}},
      {"16-bit 100,000 bytes in the first bank with 100,002 free", {162142, 100, 0, 0}, 100000, 1, false, true,
       162142, 1, {262144, 100, 0, 0}},
      {"8-bit goes to the first bank with room", {200000, 0, 0, 0}, 100000, 0, false, true, 0x40000, 0,
       {200000, 100002, 0, 0}},
      {"8-bit runs on into an empty next bank", {200000, 0, 0, 0}, 300000, 0, false, true, 200000, 0,
       {0x40000, 237858, 0, 0}},
      // clang-format on
      {"8-bit too long even across two banks", {0, 0, 0, 0}, 600000, 0, false, false, 0x100000, 0, {0, 0, 0, 0}},
      {"usages rise to a multiple of 32 with DMA", {0, 0, 0, 0}, 1000, 0, true, true, 0, 0, {1024, 0, 0, 0}},
      {"and to an even number without", {0, 0, 0, 0}, 1000, 0, false, true, 0, 0, {1002, 0, 0, 0}},
  };
  for (const Step& s : steps) {
    // Each step sets usage and DMA flag itself, so the steps do not depend on their order.
    song.CardBankUsage = s.before;
    state.UseDmaUpload = s.dma ? 1 : 0;
    SampleRecord sample = WithEnd(s.end, s.bits);
    EXPECT_EQ(PlaceSampleInBank(load, sample), s.placed) << s.what;
    EXPECT_EQ(sample.CardAddress, s.address) << s.what;
    EXPECT_EQ(sample.SampleBits, s.bitsAfter) << s.what;
    EXPECT_EQ(song.CardBankUsage, s.after) << s.what;
  }
  // The fallback halves every offset.
  song.CardBankUsage = {};
  SampleRecord big = WithEnd(300000, 1);
  big.LoopStart = 1000;
  PlaceSampleInBank(load, big);
  EXPECT_EQ(big.SampleLength, 150000u);
  EXPECT_EQ(big.SampleEnd, 150000u);
  EXPECT_EQ(big.LoopStart, 500u);
}

TEST_F(Card, UploadByPortsWithAndWithoutConversion) {
  ResetCard(load);
  state.UseDmaUpload = 0;
  FillScratch(300, 5);
  // The block starts 16 bytes below 40000h, so the port writes also have to cross a bank boundary.
  UploadBlock(load, 0x3FFF0, 300, /*sixteenBit=*/false, /*convertUnsigned=*/false);
  EXPECT_EQ(CardBytes(0x3FFF0, 300), Expected(300, 5));

  FillScratch(300, 9);
  UploadBlock(load, 0x1000, 300, false, true);
  Bytes inverted = Expected(300, 9);
  // Flipping the top bit turns unsigned into signed: 80h, the unsigned middle, becomes 0.
  for (auto& v : inverted) v ^= 0x80;
  EXPECT_EQ(CardBytes(0x1000, 300), inverted);

  FillScratch(300, 11);
  UploadBlock(load, 0x2000, 300, true, true);
  Bytes highs = Expected(300, 11);
  // In little-endian 16-bit data only the high byte, at the odd offsets, holds the sign bit; the
  // low bytes must pass unchanged.
  for (std::size_t i = 1; i < highs.size(); i += 2) highs[i] ^= 0x80;
  EXPECT_EQ(CardBytes(0x2000, 300), highs);
}

// DMA uploads on an 8-bit and a 16-bit channel: what lands in card memory, and the counts
// the controller is programmed with (one priming transfer after the reset, then one per
// part).
TEST_F(Card, UploadByDma) {
  struct Case {
    const char* what;
    std::uint8_t channel;
    std::uint32_t address, count;
    std::vector<unsigned> counts;  // count registers after the priming one
  };
  // The count register takes the number of transfers less one: 10,000 bytes are 9999 on an 8-bit
  // channel, while 10,016 bytes are 5008 words and so 5007 on a 16-bit one. In the 65,536-byte
  // block across a boundary, 4096 bytes go first, then 61,440 - 32 = 61,408, then the last 32.
  const Case cases[] = {
      {"30,000 bytes from 10,000 below a bank boundary", 1, 0x40000 - 10000, 30000, {9999, 19999}},
      {"a block that ends at the boundary", 1, 0x40000 - 10000, 10000, {9999}},
      {"an odd count goes up by one", 3, 0x500, 999, {999}},
      // The card's DMA address has 16-byte steps (32 through a 16-bit channel): the tail of
      // a full 64 KB is its last 32 bytes, so it lands where it belongs.
      {"65,536 bytes: 65,504 then the last 32", 1, 0x80000, 65536, {65503, 31}},
      {"65,536 bytes across a bank boundary", 1, 0x40000 - 4096, 65536, {4095, 61407, 31}},
      {"16-bit channel across a bank (words)", 5, 0x40000 - 10016, 30000, {5007, 9991}},
      {"16-bit channel, 65,536 bytes", 7, 0xC0000, 65536, {32751, 15}},
  };
  for (const Case& c : cases) {
    gus.GusDma = c.channel;
    state.UseDmaUpload = 1;
    // Clears DmaPrimed, so every case starts with a priming transfer whatever the case before it
    // did.
    ResetCard(load);
    // Channels 1 and 3 have their count registers at 03h and 07h, channels 5 and 7 at C6h and CEh.
    const std::uint16_t countPort = c.channel < 4 ? static_cast<std::uint16_t>(c.channel * 2 + 1)
                                                  : static_cast<std::uint16_t>(0xC2 + (c.channel - 4) * 4);
    PortSpy spy(m.Ports(), countPort, countPort);
    // The whole area is filled, not just the block, so the extra byte of an odd count is defined
    // too. Only the requested bytes are compared.
    FillScratch(kScratchBytes, static_cast<std::uint8_t>(c.count));
    const Bytes want = Expected(c.count, static_cast<std::uint8_t>(c.count));
    UploadBlock(load, c.address, c.count, false, false);
    const Bytes got = CardBytes(c.address, c.count);
    const auto mismatch = std::mismatch(got.begin(), got.end(), want.begin());
    EXPECT_EQ(mismatch.first, got.end()) << c.what << ": first difference at byte " << (mismatch.first - got.begin());
    std::vector<unsigned> counts = spy.PairsWrittenTo(countPort);
    // Has to stop the test here, as front() and begin() + 1 below need at least one entry.
    ASSERT_FALSE(counts.empty()) << c.what;
    EXPECT_EQ(counts.front(), 1u) << c.what << ": the priming transfer";
    EXPECT_EQ(std::vector<unsigned>(counts.begin() + 1, counts.end()), c.counts) << c.what;
    EXPECT_EQ(gus.DmaPrimed, 1) << c.what;
  }
}

TEST_F(Card, DmaPrimesOncePerReset) {
  gus.GusDma = 1;
  state.UseDmaUpload = 1;
  ResetCard(load);
  PortSpy spy(m.Ports(), 0x03, 0x03);
  FillScratch(64, 1);
  UploadBlock(load, 0, 64, false, false);
  UploadBlock(load, 64, 64, false, false);
  // The 1 is the priming transfer; each 64-byte block then programs 63. The second upload finds
  // DmaPrimed still set and doesn't prime again.
  EXPECT_EQ(spy.PairsWrittenTo(0x03), (std::vector<unsigned>{1, 63, 63}));
}

// Instrument records with one sample each in an instrument block, as the loaders leave them.
void AddSamples(LoadContext& load, const std::vector<SampleRecord>& samples) {
  // The block must be taken before Claim can hand out parts of it. A failed assertion ends only
  // this helper, not the calling test.
  ASSERT_TRUE(load.instruments.Take(load, load.song.InstrumentBlock));
  load.song.InstrumentCount = static_cast<std::uint16_t>(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    InstrumentRecord record;
    record.SampleCount = 1;
    // SampleCount is set before this, because the record's size is worked out from the record. The
    // sample record lies in the same claimed space, at SampleRecordsOffset.
    const std::uint32_t at = load.instruments.Claim(load, InstrumentRecordBytes(record));
    // The table holds a normalised pointer, while the two writes below use the linear address.
    load.song.InstrumentTable[i] = machine::NormalisedPointer(at);
    WriteInstrumentRecord(load.m.Mem(), at, record);
    WriteSampleRecord(load.m.Mem(), at + SampleRecordsOffset(record), samples[i]);
  }
}

SampleRecord At(std::uint32_t address, std::uint32_t end, std::uint32_t loopStart, std::uint8_t loopType,
                std::uint8_t bits) {
  SampleRecord s = WithEnd(end, bits);
  s.CardAddress = address;
  s.LoopStart = loopStart;
  s.LoopType = loopType;
  return s;
}

// The GF1 interpolates towards the following sample, so what lies just past the end is heard. The
// fix puts there what plays next: the loop start for a forward loop, otherwise the last sample
// again.
TEST_F(Card, LoopEndFix) {
  const auto card = m.Card()->CardMemory();
  for (std::size_t i = 0; i < 0x20000; ++i) card[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
  // A copy is needed, as card looks straight into the memory that FixLoopEnds changes.
  const Bytes before(card.begin(), card.begin() + 0x20000);
  SampleRecord unplaced = WithEnd(10);
  unplaced.CardAddress = 0x100000;
  AddSamples(load, {
                       At(0x0000, 500, 100, 1, 0),  // 8-bit forward loop: the loop start's byte
                       At(0x1000, 500, 100, 0, 0),  // 8-bit, no loop: the last byte
                       At(0x2000, 500, 100, 1, 1),  // 16-bit forward loop: the loop start's two bytes
                       At(0x3000, 500, 100, 2, 1),  // 16-bit ping-pong: the last two bytes
                       At(0x4000, 500, 100, 2, 2),  // 16-bit kept as 8-bit, looping: one byte
                       At(0x5000, 0, 0, 0, 0),      // empty: the byte before it
                       unplaced,                    // not on the card: nothing
                   });
  FixLoopEnds(load);
  Bytes want = before;
  want[0x0000 + 500] = before[0x0000 + 100];
  want[0x1000 + 500] = before[0x1000 + 499];
  want[0x2000 + 500] = before[0x2000 + 100];
  want[0x2000 + 501] = before[0x2000 + 101];
  want[0x3000 + 500] = before[0x3000 + 498];
  want[0x3000 + 501] = before[0x3000 + 499];
  // This ping-pong sample takes the loop start's byte, unlike the 16-bit ping-pong one at 3000h,
  // which repeats its last two bytes.
  want[0x4000 + 500] = before[0x4000 + 100];
  // With an end of 0 the last byte is the one before the sample's address, so 4FFFh is copied to
  // 5000h.
  want[0x5000] = before[0x4FFF];
  // Comparing the whole 20000h bytes also shows a stray write anywhere between the samples.
  EXPECT_EQ(Bytes(card.begin(), card.begin() + 0x20000), want);
  EXPECT_EQ(card[0], before[0]);
}

}  // namespace
}  // namespace player
