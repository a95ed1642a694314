// The VGA as the show uses it: mode 13h and text mode 3, the DAC, the retrace signal, and the
// Graphics and CRT Controller registers. Each retrace start in mode 13h hands the frame to the
// host, so the viewer sees what screen memory and the DAC held at that moment, once per refresh.
#include "machine/vga.h"

#include <algorithm>
#include <cstdio>

namespace machine {

namespace {

constexpr std::uint16_t kDacReadIndexPort = 0x3C7;
constexpr std::uint16_t kDacWriteIndexPort = 0x3C8;
constexpr std::uint16_t kDacDataPort = 0x3C9;
constexpr std::uint16_t kGraphicsIndexPort = 0x3CE;
constexpr std::uint16_t kGraphicsDataPort = 0x3CF;
constexpr std::uint16_t kCrtcIndexPort = 0x3D4;
constexpr std::uint16_t kCrtcDataPort = 0x3D5;
constexpr std::uint16_t kInputStatus1Port = 0x3DA;

// A refresh is 800 x 449 clocks of 25.175 MHz: 359,200 x 40,000 / 1,007 ns, since
// 1e9 / 25,175,000 = 40,000 / 1,007 exactly.
constexpr std::uint64_t kRefreshNumerator = 359'200ull * 40'000ull;
constexpr std::uint64_t kRefreshDenominator = 1'007;

constexpr std::uint32_t kGraphicsWindowBytes = 0x10000;
constexpr std::uint32_t kTextLinear = 0xB8000;
constexpr std::uint32_t kTextCells = 80 * 25;

// Register tables the video BIOS loads for each mode (Graphics Controller 0-8, CRT
// Controller 0-18h).
constexpr std::array<std::uint8_t, 9> kGraphicsMode13{0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF};
constexpr std::array<std::uint8_t, 9> kGraphicsMode03{0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF};
constexpr std::array<std::uint8_t, 25> kCrtcMode13{0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00,
                                                   0x41, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x9C, 0x8E,
                                                   0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF};
constexpr std::array<std::uint8_t, 25> kCrtcMode03{0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00,
                                                   0x4F, 0x0D, 0x0E, 0x00, 0x00, 0x00, 0x00, 0x9C, 0x8E,
                                                   0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF};

void SetEntry(std::array<std::uint8_t, 768>& dac, int entry, int red, int green, int blue) {
  dac[entry * 3] = static_cast<std::uint8_t>(red);
  dac[entry * 3 + 1] = static_cast<std::uint8_t>(green);
  dac[entry * 3 + 2] = static_cast<std::uint8_t>(blue);
}

// The video BIOS's default 256-colour DAC table: the 16 text colours, 16 greys, then nine
// hue circles of 24 (three brightnesses x three saturations), then 8 blacks. Each circle runs
// blue, magenta, red, yellow, green, cyan and back through a five-step ramp from `low` to
// `high`.
std::array<std::uint8_t, 768> DefaultGraphicsDac() {
  std::array<std::uint8_t, 768> dac{};
  static constexpr std::uint8_t kText16[16][3] = {
      {0x00, 0x00, 0x00}, {0x00, 0x00, 0x2A}, {0x00, 0x2A, 0x00}, {0x00, 0x2A, 0x2A},
      {0x2A, 0x00, 0x00}, {0x2A, 0x00, 0x2A}, {0x2A, 0x15, 0x00}, {0x2A, 0x2A, 0x2A},
      {0x15, 0x15, 0x15}, {0x15, 0x15, 0x3F}, {0x15, 0x3F, 0x15}, {0x15, 0x3F, 0x3F},
      {0x3F, 0x15, 0x15}, {0x3F, 0x15, 0x3F}, {0x3F, 0x3F, 0x15}, {0x3F, 0x3F, 0x3F}};
  static constexpr std::uint8_t kGreys[16] = {0x00, 0x05, 0x08, 0x0B, 0x0E, 0x11, 0x14, 0x18,
                                              0x1C, 0x20, 0x24, 0x28, 0x2D, 0x32, 0x38, 0x3F};
  // Ramps (low .. high in five steps) of the nine circles.
  static constexpr std::uint8_t kRamps[9][5] = {
      {0x00, 0x10, 0x1F, 0x2F, 0x3F}, {0x1F, 0x27, 0x2F, 0x37, 0x3F}, {0x2D, 0x31, 0x36, 0x3A, 0x3F},
      {0x00, 0x07, 0x0E, 0x15, 0x1C}, {0x0E, 0x11, 0x15, 0x18, 0x1C}, {0x14, 0x16, 0x18, 0x1A, 0x1C},
      {0x00, 0x04, 0x08, 0x0C, 0x10}, {0x08, 0x0A, 0x0C, 0x0E, 0x10}, {0x0B, 0x0C, 0x0D, 0x0F, 0x10}};
  for (int i = 0; i < 16; ++i) SetEntry(dac, i, kText16[i][0], kText16[i][1], kText16[i][2]);
  for (int i = 0; i < 16; ++i) SetEntry(dac, 16 + i, kGreys[i], kGreys[i], kGreys[i]);
  for (int circle = 0; circle < 9; ++circle) {
    const std::uint8_t* v = kRamps[circle];
    for (int step = 0; step < 24; ++step) {
      // Each of the six sextants ramps one component up or down while the others stay.
      const int sextant = step / 4;
      const int k = step % 4;
      int r = 0, g = 0, b = 0;
      // clang-format off
      switch (sextant) {
        case 0: r = v[k], g = v[0], b = v[4]; break;      // blue -> magenta
        case 1: r = v[4], g = v[0], b = v[4 - k]; break;  // magenta -> red
        case 2: r = v[4], g = v[k], b = v[0]; break;      // red -> yellow
        case 3: r = v[4 - k], g = v[4], b = v[0]; break;  // yellow -> green
        case 4: r = v[0], g = v[4], b = v[k]; break;      // green -> cyan
        default: r = v[0], g = v[4 - k], b = v[4]; break;  // cyan -> blue
      }
      // clang-format on
      SetEntry(dac, 32 + circle * 24 + step, r, g, b);
    }
  }
  return dac;
}

// Text mode's DAC: the 64 colours of the EGA (bits 0-2 two-thirds of blue, green, red, bits
// 3-5 the remaining third), which the attribute controller picks 16 of.
std::array<std::uint8_t, 768> DefaultTextDac() {
  std::array<std::uint8_t, 768> dac{};
  for (int i = 0; i < 64; ++i) {
    const auto level = [i](int high, int low) { return 0x2A * ((i >> high) & 1) + 0x15 * ((i >> low) & 1); };
    SetEntry(dac, i, level(2, 5), level(1, 4), level(0, 3));
  }
  return dac;
}

}  // namespace

Vga::Vga(Clock& clock, PortBus& bus, Memory& memory)
    : clock_(clock), bus_(bus), memory_(memory), retraceEvent_(clock, "vga retrace", [this] { RetraceStart(); }) {
  std::copy(kGraphicsMode03.begin(), kGraphicsMode03.end(), graphics_.begin());
  std::copy(kCrtcMode03.begin(), kCrtcMode03.end(), crtc_.begin());
  dac_ = DefaultTextDac();
  nextRefresh_ = RefreshAt(clock_.Now()) + 1;
  retraceEvent_.ScheduleAt(RetraceStartTime(nextRefresh_));
}

Nanoseconds Vga::RetraceStartTime(std::uint64_t n) {
  const unsigned __int128 t = static_cast<unsigned __int128>(n) * kRefreshNumerator / kRefreshDenominator;
  return static_cast<Nanoseconds>(t);
}

std::uint64_t Vga::RefreshAt(Nanoseconds t) {
  if (t <= 0) return 0;
  std::uint64_t n =
      static_cast<std::uint64_t>(static_cast<unsigned __int128>(t) * kRefreshDenominator / kRefreshNumerator);
  // The start times are rounded down, so refresh n + 1 may already have begun at t.
  if (RetraceStartTime(n + 1) <= t) ++n;
  return n;
}

bool Vga::InRetrace() const {
  const Nanoseconds now = clock_.Now();
  return now - RetraceStartTime(RefreshAt(now)) < kRetraceLength;
}

Nanoseconds Vga::NextRetraceStart(Nanoseconds t) const { return RetraceStartTime(RefreshAt(t) + 1); }

void Vga::SetMode(std::uint8_t mode) {
  // Bit 7 asks the BIOS to keep video memory as it is.
  const bool clear = (mode & 0x80) == 0;
  mode &= 0x7F;
  if (mode == 0x13) {
    if (clear) std::fill_n(memory_.Pointer(kScreenLinear), kGraphicsWindowBytes, 0);
    std::copy(kGraphicsMode13.begin(), kGraphicsMode13.end(), graphics_.begin());
    std::copy(kCrtcMode13.begin(), kCrtcMode13.end(), crtc_.begin());
    dac_ = DefaultGraphicsDac();
  } else if (mode == 0x03) {
    if (clear) {
      for (std::uint32_t cell = 0; cell < kTextCells; ++cell) memory_.Write16(kTextLinear + 2 * cell, 0x0720);
    }
    std::copy(kGraphicsMode03.begin(), kGraphicsMode03.end(), graphics_.begin());
    std::copy(kCrtcMode03.begin(), kCrtcMode03.end(), crtc_.begin());
    dac_ = DefaultTextDac();
  } else {
    std::fprintf(stderr, "machine: video mode %02Xh is not provided; mode unchanged\n", mode);
    return;
  }
  mode_ = mode;
  dacWriteIndex_ = 0;
  dacReadIndex_ = 0;
}

void Vga::RetraceStart() {
  if (InGraphicsMode()) {
    const VgaFrame frame{framesDisplayed_, clock_.Now(), memory_.Pointer(kScreenLinear), &dac_};
    ++framesDisplayed_;
    if (frameSink_) frameSink_(frame);
  }
  ++nextRefresh_;
  retraceEvent_.ScheduleAt(RetraceStartTime(nextRefresh_));
}

void Vga::SkipToNextRetraceChange() {
  const Nanoseconds now = clock_.Now();
  const Nanoseconds start = RetraceStartTime(RefreshAt(now));
  const Nanoseconds change = now - start < kRetraceLength ? start + kRetraceLength : NextRetraceStart(now);
  // The poll reads once per access time; it first sees the change on the read at or after it.
  const Nanoseconds step = PortBus::kAccessTime;
  const Nanoseconds reads = (change - now + step - 1) / step;
  clock_.AdvanceTo(now + reads * step);
}

std::uint8_t Vga::InputStatus1() {
  // A tight poll: this port read again, with nothing else between, one access after the last.
  const Nanoseconds now = clock_.Now();
  const bool tight = bus_.ConsecutiveReads() > 1 && now - lastStatusRead_ == PortBus::kAccessTime;
  lastStatusRead_ = now;
  if (tight) {
    SkipToNextRetraceChange();
    lastStatusRead_ = clock_.Now();
  }
  // Bit 3: vertical retrace; bit 0: display disabled, which includes the retrace.
  return InRetrace() ? 0x09 : 0x00;
}

std::uint8_t Vga::InByte(std::uint16_t port) {
  switch (port) {
    case kInputStatus1Port:
      return InputStatus1();
    case kDacReadIndexPort:
      return dacReading_ ? 0x03 : 0x00;
    case kDacWriteIndexPort:
      return static_cast<std::uint8_t>(dacWriteIndex_ / 3);
    case kDacDataPort: {
      const std::uint8_t value = dac_[dacReadIndex_];
      dacReadIndex_ = static_cast<std::uint16_t>((dacReadIndex_ + 1) % 768);
      return value;
    }
    case kGraphicsIndexPort:
      return graphicsIndex_;
    case kGraphicsDataPort:
      return graphics_[graphicsIndex_ & 15];
    case kCrtcIndexPort:
      return crtcIndex_;
    case kCrtcDataPort:
      return crtc_[crtcIndex_ & 31];
    default:
      return 0xFF;
  }
}

void Vga::OutByte(std::uint16_t port, std::uint8_t value) {
  switch (port) {
    case kDacReadIndexPort:
      dacReadIndex_ = static_cast<std::uint16_t>(value * 3);
      dacReading_ = true;
      return;
    case kDacWriteIndexPort:
      dacWriteIndex_ = static_cast<std::uint16_t>(value * 3);
      dacReading_ = false;
      return;
    case kDacDataPort:
      // The DAC keeps 6 bits per component.
      dac_[dacWriteIndex_] = value & 0x3F;
      dacWriteIndex_ = static_cast<std::uint16_t>((dacWriteIndex_ + 1) % 768);
      return;
    case kGraphicsIndexPort:
      graphicsIndex_ = value & 0x0F;
      return;
    case kGraphicsDataPort:
      graphics_[graphicsIndex_ & 15] = value;
      return;
    case kCrtcIndexPort:
      crtcIndex_ = value & 0x1F;
      return;
    case kCrtcDataPort:
      crtc_[crtcIndex_ & 31] = value;
      return;
    default:
      return;
  }
}

}  // namespace machine
