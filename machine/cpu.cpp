// The interrupt flag, the vector table and the native handlers behind its far pointers.
#include "machine/cpu.h"

#include <cstdio>

namespace machine {

Cpu::Cpu(Memory& memory) : memory_(memory) {}

void Cpu::EnableInterrupts() {
  interruptsEnabled_ = true;
  if (deliver_) deliver_();
}

FarPointer Cpu::RegisterHandler(std::string name, std::function<void()> handler) {
  const auto offset = static_cast<std::uint16_t>(kFirstHandlerOffset + 16 * handlers_.size());
  handlers_.push_back(Handler{std::move(name), std::move(handler)});
  const FarPointer p{offset, kHandlerSegment};
  memory_.Write8(p.ToLinear(), 0xCF);  // IRET, so the vector table shows something true
  return p;
}

FarPointer Cpu::GetVector(std::uint8_t number) const { return memory_.ReadFarPointer(number * 4u); }

void Cpu::SetVector(std::uint8_t number, FarPointer handler) { memory_.WriteFarPointer(number * 4u, handler); }

const Cpu::Handler* Cpu::Find(FarPointer target) const {
  if (target.segment != kHandlerSegment || target.offset < kFirstHandlerOffset) return nullptr;
  const unsigned delta = target.offset - kFirstHandlerOffset;
  if (delta % 16 != 0 || delta / 16 >= handlers_.size()) return nullptr;
  return &handlers_[delta / 16];
}

std::string Cpu::HandlerName(FarPointer target) const {
  const Handler* h = Find(target);
  return h ? h->name : std::string{};
}

void Cpu::CallAsInterrupt(FarPointer target) {
  const bool savedFlag = interruptsEnabled_;
  const Handler* h = Find(target);
  if (h == nullptr) {
    std::fprintf(stderr, "machine: call to %04X:%04X, which holds no routine; treated as IRET\n", target.segment,
                 target.offset);
    return;
  }
  // The IRET restores depth and flag even when the routine ends the program (a run-time error
  // inside a handler), so the machine is consistent for what runs after the program.
  struct Return {
    Cpu& cpu;
    bool flag;
    ~Return() {
      --cpu.depth_;
      cpu.interruptsEnabled_ = flag;
    }
  } iret{*this, savedFlag};
  ++depth_;
  // The routine may register further handlers, so call through a copy of the function.
  std::function<void()> routine = h->routine;
  routine();
}

void Cpu::SoftwareInterrupt(std::uint8_t number) { EnterWithFlagClear(GetVector(number)); }

void Cpu::EnterHardwareInterrupt(std::uint8_t vector) { EnterWithFlagClear(GetVector(vector)); }

void Cpu::EnterWithFlagClear(FarPointer target) {
  const bool savedFlag = interruptsEnabled_;
  interruptsEnabled_ = false;
  // CallAsInterrupt's IRET restores the clear flag; the outer frame's is the saved one.
  struct Return {
    Cpu& cpu;
    bool flag;
    ~Return() { cpu.interruptsEnabled_ = flag; }
  } iret{*this, savedFlag};
  CallAsInterrupt(target);
}

}  // namespace machine
