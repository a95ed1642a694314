// The VGA: mode 13h and text mode 3 through the video BIOS, screen memory at A0000h, the DAC
// (write index 3C8h, read index 3C7h, data 3C9h, 6-bit values), Input Status 1 at 3DAh with
// bit 3 high during the vertical retrace (70.086 Hz: 25.175 MHz / (800 x 449)), the Graphics
// Controller (3CEh/3CFh) and CRT Controller (3D4h/3D5h) registers. At every retrace start in
// a graphics mode it hands the displayed frame to the host. A tight poll of Input Status 1
// (the same port read again, one access time after the last read) moves the clock on to the
// retrace bit's next change, on the grid of reads the poll would have made.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "machine/clock.h"
#include "machine/memory.h"
#include "machine/ports.h"

namespace machine {

// One displayed refresh: the 320 x 200 indices as the screen memory held them at retrace
// start, seen through the DAC as it stood then.
struct VgaFrame {
  std::uint64_t number = 0;                            // counts displayed graphics frames from 0
  Nanoseconds time = 0;                                // virtual time of the retrace start
  const std::uint8_t* pixels = nullptr;                // 64,000 bytes, row-major
  const std::array<std::uint8_t, 768>* dac = nullptr;  // 6-bit red, green, blue per entry
};

class Vga : public PortDevice {
 public:
  static constexpr std::uint32_t kScreenLinear = 0xA0000;
  // 800 x 449 pixel clocks of 25.175 MHz per refresh: 14,268,123.1 ns. Retrace starts are
  // computed from the exact ratio, so they never drift; this rounded value is for reading.
  static constexpr Nanoseconds kRefreshPeriod = 14'268'123;
  static constexpr Nanoseconds kRetraceLength = 63'555;  // two lines of 800 clocks

  Vga(Clock& clock, PortBus& bus, Memory& memory);

  // Video BIOS set mode (INT 10h, AH = 0): 13h or 03h; clears the screen as the BIOS does.
  void SetMode(std::uint8_t mode);
  std::uint8_t Mode() const { return mode_; }
  bool InGraphicsMode() const { return mode_ == 0x13; }

  // Host hook for every retrace start in a graphics mode.
  void SetFrameSink(std::function<void(const VgaFrame&)> sink) { frameSink_ = std::move(sink); }

  // For tests and the host: the DAC as 6-bit values, and registers read back.
  const std::array<std::uint8_t, 768>& Dac() const { return dac_; }
  std::uint8_t GraphicsRegister(std::uint8_t index) const { return graphics_[index & 15]; }
  std::uint8_t CrtcRegister(std::uint8_t index) const { return crtc_[index & 31]; }
  bool InRetrace() const;
  // Virtual time of the next retrace start after `t`.
  Nanoseconds NextRetraceStart(Nanoseconds t) const;
  // Start of refresh n (refresh 0 starts at power-on).
  static Nanoseconds RetraceStartTime(std::uint64_t n);
  std::uint64_t FramesDisplayed() const { return framesDisplayed_; }

  std::uint8_t InByte(std::uint16_t port) override;
  void OutByte(std::uint16_t port, std::uint8_t value) override;

 private:
  void RetraceStart();
  // The refresh whose retrace started at or before t.
  static std::uint64_t RefreshAt(Nanoseconds t);
  // A tight poll of Input Status 1: the clock moves on to the next change of the retrace bit,
  // on the grid of port accesses the poll would have made.
  void SkipToNextRetraceChange();
  std::uint8_t InputStatus1();

  Clock& clock_;
  PortBus& bus_;
  Memory& memory_;
  Event retraceEvent_;
  std::uint8_t mode_ = 0x03;
  std::array<std::uint8_t, 768> dac_{};
  std::uint16_t dacWriteIndex_ = 0;  // entry x 3 + component
  std::uint16_t dacReadIndex_ = 0;
  std::array<std::uint8_t, 16> graphics_{};
  std::array<std::uint8_t, 32> crtc_{};
  std::uint8_t graphicsIndex_ = 0;
  std::uint8_t crtcIndex_ = 0;
  std::uint64_t framesDisplayed_ = 0;
  std::uint64_t nextRefresh_ = 1;
  Nanoseconds lastStatusRead_ = -1;
  bool dacReading_ = false;
  std::function<void(const VgaFrame&)> frameSink_;
};

}  // namespace machine
