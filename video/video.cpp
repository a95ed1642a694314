// The video services and the interrupt hooks, written against the machine's ports, vectors
// and memory exactly as the show reaches the hardware.
#include "video/video.h"

#include <cstring>

namespace video {

using machine::CostKind;
using machine::FarPointer;
using machine::Linear;
using machine::Machine;

namespace {

constexpr std::uint32_t kVideoMemoryStart = 0xA0000;
constexpr std::uint32_t kVideoMemoryEnd = 0xC0000;
constexpr std::uint32_t kSegmentBytes = 0x10000;

bool InVideoMemory(std::uint32_t linear) { return linear >= kVideoMemoryStart && linear < kVideoMemoryEnd; }

// Main-flow time for `bytes` moved to or from these addresses: video memory at the local
// bus's rate, the rest at the memory rate.
void ChargeBytes(Machine& m, std::uint32_t bytes, bool touchesVideo) {
  m.Charge(touchesVideo ? CostKind::kVideoByte : CostKind::kMemoryByte, bytes);
}

// True when `bytes` from segment:offset neither pass the segment's end nor the address
// space's, so the range is one run of the byte array.
bool Contiguous(std::uint16_t segment, std::uint16_t offset, std::uint32_t bytes) {
  return offset + bytes <= kSegmentBytes && Linear(segment, offset) + bytes <= machine::kAddressSpaceBytes;
}

void CopyDwordsLinear(Machine& m, std::uint16_t sourceSegment, std::uint16_t sourceOffset, std::uint16_t destSegment,
                      std::uint16_t destOffset, std::uint16_t count) {
  if (count == 0) return;
  machine::Memory& memory = m.Mem();
  const std::uint32_t bytes = std::uint32_t{count} * 4;
  const std::uint32_t source = Linear(sourceSegment, sourceOffset);
  const std::uint32_t dest = Linear(destSegment, destOffset);
  if (Contiguous(sourceSegment, sourceOffset, bytes) && Contiguous(destSegment, destOffset, bytes) &&
      (dest <= source || dest >= source + bytes)) {
    // A forward copy that never reads what it wrote equals memmove.
    std::memmove(memory.Pointer(dest), memory.Pointer(source), bytes);
  } else {
    // Wrapping offsets, or a destination just above an overlapping source: dword by dword,
    // lowest first, as REP MOVSD does.
    for (std::uint32_t i = 0; i < count; ++i) {
      const auto step = static_cast<std::uint16_t>(4 * i);
      memory.Write32(Linear(destSegment, static_cast<std::uint16_t>(destOffset + step)),
                     memory.Read32(Linear(sourceSegment, static_cast<std::uint16_t>(sourceOffset + step))));
    }
  }
  ChargeBytes(m, bytes, InVideoMemory(source) || InVideoMemory(dest));
}

}  // namespace

void CallVideoBios(Machine& m, std::uint16_t value) { m.BiosServices().VideoService(value); }

void SetVideoMode(Machine& m, std::uint16_t mode) {
  CallVideoBios(m, mode);
  // Memory map select 00: the CPU window to video memory becomes A0000h-BFFFFh.
  m.OutByte(kGraphicsIndexPort, 6);
  const std::uint8_t miscellaneous = m.InByte(kGraphicsDataPort);
  m.OutByte(kGraphicsDataPort, miscellaneous & 0x03);
  m.OutByte(kCrtcIndexPort, 0x0C);
  m.OutByte(kCrtcDataPort, 0);
}

void WaitRetrace(Machine& m) {
  while (m.InByte(kInputStatus1Port) & kVerticalRetraceBit) {
  }
  while (!(m.InByte(kInputStatus1Port) & kVerticalRetraceBit)) {
  }
}

void ZeroDwords(Machine& m, FarPointer dest, std::uint16_t count) {
  if (count == 0) return;
  const std::uint32_t bytes = std::uint32_t{count} * 4;
  machine::Memory& memory = m.Mem();
  if (Contiguous(dest.segment, dest.offset, bytes)) {
    std::memset(memory.Pointer(dest), 0, bytes);
  } else {
    for (std::uint32_t i = 0; i < count; ++i) {
      memory.Write32(Linear(dest.segment, static_cast<std::uint16_t>(dest.offset + 4 * i)), 0);
    }
  }
  ChargeBytes(m, bytes, InVideoMemory(dest.ToLinear()));
}

void CopyDwords(Machine& m, FarPointer source, FarPointer dest, std::uint16_t count) {
  CopyDwordsLinear(m, source.segment, source.offset, dest.segment, dest.offset, count);
}

void CopyDwordsAt(Machine& m, std::uint16_t sourceSegment, std::uint16_t sourceOffset, std::uint16_t destSegment,
                  std::uint16_t destOffset, std::uint16_t count) {
  CopyDwordsLinear(m, sourceSegment, sourceOffset, destSegment, destOffset, count);
}

// ---------------------------------------------------------------------------------------------
// Interrupt hooks

Services::Services(Machine& m) : m_(m) {
  keyboardHandlerPointer_ = m_.Processor().RegisterHandler("KeyboardHandler", [this] { KeyboardHandler(); });
}

void Services::InstallTimer(FarPointer handler) {
  SavedTimerVector = m_.DosServices().GetVector(kTimerVector);
  m_.DosServices().SetVector(kTimerVector, handler);
  TimerHooked = true;
}

void Services::RestoreTimer() {
  m_.DosServices().SetVector(kTimerVector, SavedTimerVector);
  TimerHooked = false;
}

void Services::ChainTimer() { m_.Processor().CallAsInterrupt(SavedTimerVector); }

void Services::InstallKeyboard() {
  SavedKeyboardVector = m_.DosServices().GetVector(kKeyboardVector);
  m_.DosServices().SetVector(kKeyboardVector, keyboardHandlerPointer_);
  KeyDown.fill(0);
}

void Services::RestoreKeyboard() { m_.DosServices().SetVector(kKeyboardVector, SavedKeyboardVector); }

void Services::KeyboardHandler() {
  const std::uint8_t code = m_.InByte(kKeyboardDataPort);
  // Extended keys' prefix bytes are codes like any other.
  KeyDown[code & 0x7F] = (code & 0x80) ? 0 : 1;
  // The acknowledge pulse: bit 7 of port 61h up, three NOPs, back down.
  const std::uint8_t control = m_.InByte(kKeyboardControlPort);
  m_.OutByte(kKeyboardControlPort, control | 0x80);
  m_.Charge(CostKind::kInstruction, 3);
  m_.OutByte(kKeyboardControlPort, control);
  machine::Cpu& cpu = m_.Processor();
  cpu.DisableInterrupts();
  m_.OutByte(kMasterPicCommandPort, kEndOfInterrupt);
  cpu.EnableInterrupts();
}

}  // namespace video
