// The card's settings, reset, sample placement, uploads and the loop-end fix.
#include "player/load/card.h"

#include <algorithm>
#include <cstring>

#include "machine/machine.h"
#include "player/card_access.h"
#include "player/load/load_frame.h"

namespace player {
namespace {

// The PC's 8237 ports per channel 0..7.
struct DmaChannelPorts {
  std::uint8_t address, count, page, status, terminalCount, mask, mode, flipFlop;
};
constexpr std::array<DmaChannelPorts, 8> kDmaPorts = {{
    {0x00, 0x01, 0x87, 0x08, 0x01, 0x0A, 0x0B, 0x0C},
    {0x02, 0x03, 0x83, 0x08, 0x02, 0x0A, 0x0B, 0x0C},
    {0x04, 0x05, 0x81, 0x08, 0x04, 0x0A, 0x0B, 0x0C},
    {0x06, 0x07, 0x82, 0x08, 0x08, 0x0A, 0x0B, 0x0C},
    {0xC0, 0xC2, 0x8F, 0xD0, 0x01, 0xD4, 0xD6, 0xD8},
    {0xC4, 0xC6, 0x8B, 0xD0, 0x02, 0xD4, 0xD6, 0xD8},
    {0xC8, 0xCA, 0x89, 0xD0, 0x04, 0xD4, 0xD6, 0xD8},
    {0xCC, 0xCE, 0x8A, 0xD0, 0x08, 0xD4, 0xD6, 0xD8},
}};
// Single transfer, address increment, memory to device; plus the channel's low two bits.
constexpr std::uint8_t kDmaModeRead = 0x48;

// The reset's settling wait: reads of the mix-control port.
constexpr unsigned kSettleReads = 60;
// A terminal count that never comes (no card answering the channel) ends the wait after this
// much virtual time; a 64 KB transfer takes well under a tenth of it.
constexpr machine::Nanoseconds kDmaWaitLimit = 2 * machine::kSecond;

constexpr std::uint32_t kNotOnCard = kCardMemoryBytes;

constexpr std::uint32_t RoundUp(std::uint32_t value, std::uint32_t multiple) {
  return (value + multiple - 1) / multiple * multiple;
}

void MarkNotPlaced(SampleRecord& sample) {
  sample.CardAddress = kNotOnCard;
  sample.SampleEnd = 0;
  sample.LoopStart = 0;
  sample.LoopType = 0;
  sample.Muted = 1;
}

// One DMA transfer of n bytes from the scratch area's start to card address a, or the
// priming transfer (n = 0) that the card wants once after a reset.
class DmaUpload {
 public:
  DmaUpload(LoadContext& load)
      : load_(load), card_(load.m, load.gus.GusPort), channel_(load.gus.GusDma & 7), ports_(kDmaPorts[channel_]) {}

  void Prime() {
    machine::Cpu& cpu = load_.m.Processor();
    cpu.DisableInterrupts();
    Acknowledge();
    Program(0, 0, 1);
    card_.Write16(gf1::kDmaStartAddress, 0);
    card_.Write8(gf1::kDmaControl,
                 static_cast<std::uint8_t>(gf1::kDmaEnable | gf1::kDmaTcIrq | SixteenBitChannelBit()));
    WaitForTerminalCount();
    Acknowledge();
    cpu.EnableInterrupts();
    load_.gus.DmaPrimed = 1;
  }

  void Send(std::uint32_t cardAddress, std::uint32_t bytes, bool sixteenBit, bool convertUnsigned) {
    if (bytes == 0) return;
    machine::Cpu& cpu = load_.m.Processor();
    const bool wide = channel_ >= 4;
    cpu.DisableInterrupts();
    Acknowledge();
    const std::uint32_t transfers = wide ? (bytes + 1) / 2 : bytes;
    const std::uint16_t address =
        static_cast<std::uint16_t>(wide ? (kScratchLinear / 2) & 0xFFFF : kScratchLinear & 0xFFFF);
    Program(address, static_cast<std::uint8_t>((kScratchLinear >> 16) & 0xFF), transfers - 1);
    const std::uint32_t start = wide ? ((cardAddress & 0xC0000) + (cardAddress & 0x3FFFF) / 2) / 16 : cardAddress / 16;
    card_.Write16(gf1::kDmaStartAddress, static_cast<std::uint16_t>(start));
    std::uint8_t control = gf1::kDmaEnable | gf1::kDmaTcIrq | SixteenBitChannelBit();
    if (sixteenBit) control |= gf1::kDma16BitData;
    if (convertUnsigned) control |= gf1::kDmaInvertMsb;
    card_.Write8(gf1::kDmaControl, control);
    WaitForTerminalCount();
    Acknowledge();
    cpu.EnableInterrupts();
  }

 private:
  std::uint8_t SixteenBitChannelBit() const { return channel_ >= 4 ? gf1::kDma16BitChannel : 0; }

  void Acknowledge() {
    card_.Read8(gf1::kDmaControl);
    card_.In(gf1::kIrqStatus);
  }

  void Program(std::uint16_t address, std::uint8_t page, std::uint32_t countRegister) {
    machine::Machine& m = load_.m;
    const std::uint8_t low = channel_ & 3;
    m.OutByte(ports_.mask, static_cast<std::uint8_t>(0x04 | low));
    m.OutByte(ports_.flipFlop, 0);
    m.OutByte(ports_.mode, static_cast<std::uint8_t>(kDmaModeRead + low));
    m.OutByte(ports_.address, static_cast<std::uint8_t>(address));
    m.OutByte(ports_.address, static_cast<std::uint8_t>(address >> 8));
    m.OutByte(ports_.count, static_cast<std::uint8_t>(countRegister));
    m.OutByte(ports_.count, static_cast<std::uint8_t>(countRegister >> 8));
    m.OutByte(ports_.page, page);
    m.OutByte(ports_.mask, low);
  }

  void WaitForTerminalCount() {
    machine::Machine& m = load_.m;
    const machine::Nanoseconds deadline = m.Now() + kDmaWaitLimit;
    while ((m.InByte(ports_.status) & ports_.terminalCount) == 0) {
      if (m.Now() >= deadline) break;
    }
  }

  LoadContext& load_;
  CardAccess card_;
  std::uint8_t channel_;
  DmaChannelPorts ports_;
};

void UploadByPorts(LoadContext& load, std::uint32_t cardAddress, std::uint32_t count, bool sixteenBit,
                   bool convertUnsigned) {
  std::span<std::uint8_t> scratch = load.Scratch();
  if (convertUnsigned) {
    // 8-bit data: every byte; 16-bit little-endian: the high bytes.
    for (std::uint32_t i = sixteenBit ? 1 : 0; i < count; i += sixteenBit ? 2 : 1) scratch[i] ^= 0x80;
    load.m.Charge(machine::CostKind::kMemoryByte, count);
  }
  CardAccess card(load.m, load.gus.GusPort);
  for (std::uint32_t i = 0; i < count; ++i) card.PokeMemory(cardAddress + i, scratch[i]);
}

void MoveToScratchStart(LoadContext& load, std::uint32_t from, std::uint32_t bytes) {
  std::span<std::uint8_t> scratch = load.Scratch();
  std::memmove(scratch.data(), scratch.data() + from, bytes);
  load.m.Charge(machine::CostKind::kMemoryByte, bytes);
}

// A block of up to 65,532 bytes at the scratch area's start, split at a bank boundary.
void SendSplitAtBank(LoadContext& load, DmaUpload& dma, std::uint32_t cardAddress, std::uint32_t bytes, bool sixteenBit,
                     bool convertUnsigned) {
  const std::uint32_t toBoundary = kCardBankBytes - (cardAddress % kCardBankBytes);
  if (bytes <= toBoundary) {
    dma.Send(cardAddress, bytes, sixteenBit, convertUnsigned);
    return;
  }
  dma.Send(cardAddress, toBoundary, sixteenBit, convertUnsigned);
  MoveToScratchStart(load, toBoundary, bytes - toBoundary);
  dma.Send(cardAddress + toBoundary, bytes - toBoundary, sixteenBit, convertUnsigned);
}

void UploadByDma(LoadContext& load, std::uint32_t cardAddress, std::uint32_t count, bool sixteenBit,
                 bool convertUnsigned) {
  DmaUpload dma(load);
  if (load.gus.DmaPrimed == 0) dma.Prime();
  if (count & 1) ++count;
  if (count >= kScratchBytes) {
    // A full 64 KB goes in two parts, the tail on its own from the scratch area's start.
    // The card takes a DMA start address in 16-byte units (32 through a 16-bit channel), so
    // the tail is the last 32 bytes: a tail of 4 would land 12 bytes early and leave the
    // block's last four bytes unwritten.
    constexpr std::uint32_t kTail = 32;
    constexpr std::uint32_t kFirstPart = kScratchBytes - kTail;
    SendSplitAtBank(load, dma, cardAddress, kFirstPart, sixteenBit, convertUnsigned);
    MoveToScratchStart(load, kFirstPart, kTail);
    SendSplitAtBank(load, dma, cardAddress + kFirstPart, kTail, sixteenBit, convertUnsigned);
    return;
  }
  SendSplitAtBank(load, dma, cardAddress, count, sixteenBit, convertUnsigned);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Settings

UltrasndText ReadUltrasnd(machine::Machine& m) {
  UltrasndText text{};
  const std::optional<std::string> value = m.DosServices().GetEnvironment("ULTRASND");
  if (value) std::copy_n(value->begin(), std::min<std::size_t>(value->size(), 12), text.begin());
  return text;
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The field after the n-th comma, read as the value's own rule: one digit when a comma (or
// the text's end) follows it, else two digits of which the first is taken to be 1.
std::uint8_t NumberAfterComma(const UltrasndText& value, unsigned commas) {
  std::size_t at = 0;
  for (unsigned seen = 0; seen < commas; ++at) {
    if (at >= 12 || value[at] == 0) return 0;  // fewer fields than asked: no value
    if (value[at] == ',') ++seen;
  }
  if (at >= 12 || !IsDigit(value[at])) return 0;
  const char next = value[at + 1];
  if (next == ',' || next == 0) return static_cast<std::uint8_t>(value[at] - '0');
  if (!IsDigit(next)) return 0;
  return static_cast<std::uint8_t>(10 + (next - '0'));
}

}  // namespace

std::uint16_t ParseUltrasndPort(const UltrasndText& value) {
  // The second character selects 210h..260h; anything else is no card.
  const char digit = value[1];
  if (value[0] == 0 || digit < '1' || digit > '6') return 0;
  return static_cast<std::uint16_t>(0x200 + 0x10 * (digit - '0'));
}

std::uint8_t ParseUltrasndDma(const UltrasndText& value) { return NumberAfterComma(value, 1); }
std::uint8_t ParseUltrasndIrq(const UltrasndText& value) { return NumberAfterComma(value, 3); }

bool DmaChannelUsable(const GusConfig& gus) { return gus.GusDma >= 1 && gus.GusDma <= 7; }

// ---------------------------------------------------------------------------------------------
// Reset

void ResetCard(LoadContext& load) {
  GusConfig& gus = load.gus;
  const std::uint16_t used = std::min<std::uint16_t>(load.song.UsedChannels, kMaxChannels);
  gus.ActiveVoices = static_cast<std::uint8_t>(std::max<std::uint16_t>(used, 14));
  if (load.link.StoreRateConstant) load.link.StoreRateConstant(used);
  gus.DmaPrimed = 0;
  if (!CardConfigured(gus.GusPort)) return;

  CardAccess card(load.m, gus.GusPort);
  const auto settle = [&] {
    for (unsigned i = 0; i < kSettleReads; ++i) card.In(gf1::kMixControl);
  };
  card.Write8(gf1::kReset, 0);
  settle();
  card.Write8(gf1::kReset, 1);
  settle();
  card.Write8(gf1::kDmaControl, 0);
  card.Write8(gf1::kTimerControl, 0);
  card.Write8(gf1::kSamplingControl, 0);
  card.Write8(gf1::kActiveVoices, static_cast<std::uint8_t>((gus.ActiveVoices - 1) | 0xC0));
  card.In(gf1::kIrqStatus);
  card.Read8(gf1::kDmaControl);
  card.Read8(gf1::kSamplingControl);
  card.Read8(gf1::kIrqSource);
  for (int v = 31; v >= 0; --v) card.StopVoice(static_cast<unsigned>(v));
  // Clear the latches, then set the DMA and IRQ latches from the settings.
  card.Out(gf1::kRegisterControl, 5);
  card.Out(gf1::kMixControl, 3);
  card.Out(gf1::kIrqDmaControl, 0);
  card.Out(gf1::kRegisterControl, 0);
  card.Out(gf1::kMixControl, 3);
  card.Out(gf1::kIrqDmaControl, gus.DmaLatch());
  card.Out(gf1::kMixControl, 0x43);
  card.Out(gf1::kIrqDmaControl, gus.IrqLatch());
  card.SelectVoice(0);
  card.Out(gf1::kMixControl, 9);
  card.SelectVoice(0);
  card.Read8(gf1::kDmaControl);
  card.Read8(gf1::kSamplingControl);
  card.Read8(gf1::kIrqSource);
  card.Write8(gf1::kReset, 7);
  const std::uint16_t floor = load.link.FirstVolumeEntry ? load.link.FirstVolumeEntry() : 0;
  for (unsigned v = 0; v < gus.ActiveVoices; ++v) {
    card.SelectVoice(static_cast<std::uint8_t>(v));
    card.Write8(gf1::kRampRate, 0x1F);
    card.Write16(gf1::kCurrentVolume, static_cast<std::uint16_t>(floor + 20000));
  }
}

// ---------------------------------------------------------------------------------------------
// Placement

bool SamplePlaced(const SampleRecord& sample) { return sample.CardAddress < kCardMemoryBytes; }

bool PlaceSampleLinear(LoadContext& load, SampleRecord& sample) {
  std::array<std::uint32_t, kCardBanks>& usage = load.song.CardBankUsage;
  const std::uint32_t address = usage[0] + usage[1] + usage[2] + usage[3];
  // One spare byte for the loop-end fix.
  std::uint64_t next = std::uint64_t{address} + sample.SampleEnd + 1;
  if (load.state.UseDmaUpload == 1) next = (next + 31) / 32 * 32;
  if (next > kCardMemoryBytes) {
    MarkNotPlaced(sample);
    return false;
  }
  sample.CardAddress = address;
  const std::uint32_t b = static_cast<std::uint32_t>(next / kCardBankBytes);
  const std::uint32_t r = static_cast<std::uint32_t>(next % kCardBankBytes);
  for (std::uint32_t i = 0; i < kCardBanks; ++i) {
    if (i < b) usage[i] = kCardBankBytes;
    else if (i == b) usage[i] = r;
  }
  return true;
}

namespace {

// The first bank whose free space holds `need`, or kCardBanks.
unsigned BankWithRoom(const std::array<std::uint32_t, kCardBanks>& usage, std::uint32_t need) {
  for (unsigned b = 0; b < kCardBanks; ++b) {
    if (usage[b] <= kCardBankBytes && kCardBankBytes - usage[b] >= need) return b;
  }
  return kCardBanks;
}

bool PlaceEightBitInBank(std::array<std::uint32_t, kCardBanks>& usage, SampleRecord& sample) {
  const std::uint64_t need = std::uint64_t{sample.SampleEnd} + 1;
  if (need <= kCardBankBytes) {
    const unsigned b = BankWithRoom(usage, static_cast<std::uint32_t>(need));
    if (b < kCardBanks) {
      sample.CardAddress = b * kCardBankBytes + usage[b];
      usage[b] += static_cast<std::uint32_t>(need);
      return true;
    }
  }
  // Else it runs on from a bank into the following bank, which must still be empty and
  // must hold the rest.
  for (unsigned b = 0; b + 1 < kCardBanks; ++b) {
    if (usage[b + 1] != 0) continue;
    const std::uint32_t free = kCardBankBytes - std::min(usage[b], kCardBankBytes);
    if (need - free > kCardBankBytes) continue;
    sample.CardAddress = b * kCardBankBytes + usage[b];
    usage[b + 1] = static_cast<std::uint32_t>(need - free);
    usage[b] = kCardBankBytes;
    return true;
  }
  return false;
}

}  // namespace

bool PlaceSampleInBank(LoadContext& load, SampleRecord& sample) {
  std::array<std::uint32_t, kCardBanks>& usage = load.song.CardBankUsage;
  bool placed = false;
  if (sample.SampleBits == 1) {
    const std::uint64_t need = std::uint64_t{sample.SampleEnd} + 2;
    const unsigned b = need <= kCardBankBytes ? BankWithRoom(usage, static_cast<std::uint32_t>(need)) : kCardBanks;
    if (b < kCardBanks) {
      sample.CardAddress = b * kCardBankBytes + usage[b];
      usage[b] += static_cast<std::uint32_t>(need);
      placed = true;
    } else {
      // No bank holds it as 16-bit data: it is kept as 8-bit, its offsets halved.
      sample.SampleBits = 2;
      sample.SampleLength /= 2;
      sample.SampleEnd /= 2;
      sample.LoopStart /= 2;
    }
  }
  if (!placed) placed = PlaceEightBitInBank(usage, sample);
  const std::uint32_t multiple = load.state.UseDmaUpload == 1 ? 32 : 2;
  for (std::uint32_t& u : usage) u = RoundUp(u, multiple);
  if (!placed) MarkNotPlaced(sample);
  return placed;
}

// ---------------------------------------------------------------------------------------------
// Upload

void UploadBlock(LoadContext& load, std::uint32_t cardAddress, std::uint32_t count, bool sixteenBit,
                 bool convertUnsigned) {
  if (!CardConfigured(load.gus.GusPort) || count == 0) return;
  count = std::min(count, kScratchBytes);
  if (load.state.UseDmaUpload == 1 && DmaChannelUsable(load.gus)) {
    UploadByDma(load, cardAddress, count, sixteenBit, convertUnsigned);
  } else {
    UploadByPorts(load, cardAddress, count, sixteenBit, convertUnsigned);
  }
}

void UploadSample(LoadContext& load, const SampleRecord& sample, std::uint32_t count, bool sixteenBit,
                  bool convertUnsigned) {
  if (!SamplePlaced(sample)) return;
  UploadBlock(load, sample.CardAddress, count, sixteenBit, convertUnsigned);
}

// ---------------------------------------------------------------------------------------------
// Loop-end fix

void FixLoopEnds(LoadContext& load) {
  if (!CardConfigured(load.gus.GusPort)) return;
  machine::Memory& memory = load.m.Mem();
  CardAccess card(load.m, load.gus.GusPort);
  const unsigned instruments = std::min<unsigned>(load.song.InstrumentCount, kMaxInstruments);
  for (unsigned i = 0; i < instruments; ++i) {
    const std::uint32_t at = InstrumentRecordAddress(load.song, i);
    if (at == 0) continue;
    const InstrumentRecord record = ReadInstrumentRecord(memory, at);
    for (unsigned s = 0; s < record.SampleCount; ++s) {
      const SampleRecord sample = ReadSampleRecord(memory, at + SampleRecordsOffset(record) + s * kSampleRecordBytes);
      if (!SamplePlaced(sample)) continue;
      const std::uint32_t target = sample.CardAddress + sample.SampleEnd;
      if (sample.SampleBits != 1) {
        const std::uint32_t source = sample.LoopType != 0 ? sample.LoopStart : sample.SampleEnd - 1;
        card.PokeMemory(target, card.PeekMemory(sample.CardAddress + source));
      } else {
        const std::uint32_t source = sample.LoopType == 1 ? sample.LoopStart : sample.SampleEnd - 2;
        const std::uint8_t low = card.PeekMemory(sample.CardAddress + source);
        const std::uint8_t high = card.PeekMemory(sample.CardAddress + source + 1);
        card.PokeMemory(target, low);
        card.PokeMemory(target + 1, high);
      }
    }
  }
}

}  // namespace player
