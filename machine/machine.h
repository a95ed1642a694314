// The emulated PC: address space, clock, port bus, CPU flag and vectors, the 8259 pair, the
// 8254, the VGA, the keyboard controller, the BIOS, DOS, the program's run-time support, the
// 8237 pair and the GF1 card. Devices are owned here; nothing above machine/ sees SDL.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "machine/bios.h"
#include "machine/clock.h"
#include "machine/cost.h"
#include "machine/cpu.h"
#include "machine/dma.h"
#include "machine/dos.h"
#include "machine/keyboard.h"
#include "machine/memory.h"
#include "machine/pic.h"
#include "machine/pit.h"
#include "machine/ports.h"
#include "machine/runtime.h"
#include "machine/sound.h"
#include "machine/vga.h"

namespace machine {

class Gf1;

// How a program's block is laid out after its PSP: image, stack, heap (in bytes).
struct ProgramLayout {
  std::uint32_t imageBytes = 48 * 1024;
  std::uint32_t stackBytes = 25'000;
  std::uint32_t heapBytes = 389'824;
};

struct MachineOptions {
  // The environment's ULTRASND; nullopt = the default card ("220,1,1,11,11"); "" = no card.
  std::optional<std::string> ultrasnd;
  std::map<std::string, std::string> extraEnvironment;
  // Multiplies every charged cost: 2.0 is a machine half as fast.
  double costScale = 1.0;

  // The machine with no card configured (ULTRASND set and empty).
  static MachineOptions NoCard() {
    MachineOptions options;
    options.ultrasnd = "";
    return options;
  }
};

class Machine {
 public:
  static constexpr const char* kDefaultUltrasnd = "220,1,1,11,11";

  explicit Machine(MachineOptions options = {});
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Memory& Mem() { return memory_; }
  Clock& Time() { return clock_; }
  PortBus& Ports() { return ports_; }
  Cpu& Processor() { return cpu_; }
  Pic8259Pair& Pic() { return pic_; }
  Pit8254& Pit() { return pit_; }
  Vga& Video() { return vga_; }
  KeyboardController& Keyboard() { return keyboard_; }
  Bios& BiosServices() { return bios_; }
  Dos& DosServices() { return dos_; }
  Runtime& Rtl() { return runtime_; }
  Dma8237Pair& Dma() { return dma_; }
  Gf1* Card() { return card_.get(); }  // null when no card is configured
  const CostTable& Costs() const { return costs_; }

  // Port access as the code above machine/ does it.
  std::uint8_t InByte(std::uint16_t port) { return ports_.InByte(port); }
  std::uint16_t InWord(std::uint16_t port) { return ports_.InWord(port); }
  void OutByte(std::uint16_t port, std::uint8_t value) { ports_.OutByte(port, value); }
  void OutWord(std::uint16_t port, std::uint16_t value) { ports_.OutWord(port, value); }

  // Main-flow work: `units` of a cost-table entry (bytes, pixels, ...) charged to the clock.
  void Charge(CostKind kind, std::uint64_t units);
  void ChargeNanoseconds(Nanoseconds ns) { clock_.Charge(ns); }
  Nanoseconds Now() const { return clock_.Now(); }

  // Delivers every pending hardware interrupt the flag and the 8259 let through.
  void DeliverInterrupts();

  // Lays out DOS memory for a program and its run-time support (memory control block at
  // 0800h, PSP at 0801h, image, stack, heap), saves the vector table as it stands (to put it
  // back on a run-time error), and runs `main` until it returns (exit code 0) or exits.
  // Returns the exit code. At the end DOS closes the program's files and frees its memory.
  int RunProgram(const ProgramLayout& layout, const std::function<void()>& main);
  // Puts the screen (text mode), the card (reset, silent), the PIT (18.2 Hz) and the vectors
  // saved by RunProgram back. Run-time errors call it before they report.
  void RestoreDevices();

  // Sound: where the card's frames go (the host's WAV writer or audio device). Without a
  // card the machine still emits silence at 44,100 Hz, so a render from boot keeps its length.
  void SetSoundSink(SoundSink* sink);
  // Renders the card's output up to now into the sink.
  void RenderSoundToNow();
  // A silent run (see Gf1::SetSilent): the card plays on unheard and the sink gets nothing.
  void SetSoundSilent(bool silent);

  // Real-time pacing: `pace` runs every `interval` of virtual time (the host holds the main
  // flow back to wall or audio time there and reads its window's events).
  void SetPacer(std::function<void()> pace, Nanoseconds interval);

 private:
  MachineOptions options_;
  Memory memory_;
  Clock clock_;
  PortBus ports_;
  Cpu cpu_;
  Pic8259Pair pic_;
  Pit8254 pit_;
  Vga vga_;
  KeyboardController keyboard_;
  Bios bios_;
  Dos dos_;
  Runtime runtime_;
  Dma8237Pair dma_;
  std::unique_ptr<Gf1> card_;
  CostTable costs_;
  std::unique_ptr<Event> paceEvent_;
  std::function<void()> pace_;
  Nanoseconds paceInterval_ = 0;
  SoundSink* soundSink_ = nullptr;
  std::uint64_t silentFrames_ = 0;  // frames of silence sent while no card is configured
  bool soundSilent_ = false;
  std::array<std::uint8_t, 1024> savedVectors_{};
  double chargeCarry_ = 0.0;
};

}  // namespace machine
