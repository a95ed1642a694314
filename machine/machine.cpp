// The machine's assembly: devices on the port bus, the BIOS's vectors, the environment, the
// interrupt delivery that ties the clock, the CPU flag and the 8259 pair together, and the
// program loader with its fixed memory map.
#include "machine/machine.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "machine/gf1.h"

namespace machine {

namespace {

// The card's base port from ULTRASND's first field (hexadecimal), or 0 when none is named.
std::uint16_t UltrasndBasePort(const std::string& value) {
  std::size_t end = 0;
  unsigned long port = 0;
  try {
    port = std::stoul(value.substr(0, value.find(',')), &end, 16);
  } catch (const std::exception&) {
    return 0;
  }
  if (end == 0 || port > 0xFFFF) return 0;
  return static_cast<std::uint16_t>(port);
}

constexpr std::uint16_t kPspParagraphs = 16;

std::uint32_t Paragraphs(std::uint32_t bytes) { return (bytes + kParagraph - 1) / kParagraph; }

}  // namespace

Machine::Machine(MachineOptions options)
    : options_(std::move(options)),
      ports_(clock_),
      cpu_(memory_),
      pit_(clock_, pic_),
      vga_(clock_, ports_, memory_),
      keyboard_(clock_, pic_),
      bios_(memory_, cpu_, ports_, vga_),
      dos_(memory_, cpu_),
      runtime_(*this),
      dma_(memory_),
      costs_(CostTable::Default486Dx2()) {
  for (double& ns : costs_.nanosecondsPerUnit) ns *= options_.costScale;

  ports_.Map(0x20, 0x21, &pic_);
  ports_.Map(0xA0, 0xA1, &pic_);
  ports_.Map(0x40, 0x43, &pit_);
  ports_.Map(0x60, 0x61, &keyboard_);
  ports_.Map(0x64, 0x64, &keyboard_);
  ports_.Map(0x3C7, 0x3C9, &vga_);
  ports_.Map(0x3CE, 0x3CF, &vga_);
  ports_.Map(0x3D4, 0x3D5, &vga_);
  ports_.Map(0x3DA, 0x3DA, &vga_);
  dma_.MapPorts(ports_);

  bios_.InstallVectors();
  bios_.SetOnScreenCleared([this] { dos_.ScreenCleared(); });
  vga_.SetMode(0x03);

  // Interrupts reach the CPU whenever one may have become deliverable: after a device event,
  // after a write to the 8259 (EOI, unmask) and at STI.
  clock_.SetAfterEvent([this] { DeliverInterrupts(); });
  cpu_.SetDeliver([this] { DeliverInterrupts(); });
  pic_.SetOnChange([this] { DeliverInterrupts(); });

  const std::string ultrasnd = options_.ultrasnd.value_or(kDefaultUltrasnd);
  std::map<std::string, std::string> environment = options_.extraEnvironment;
  // An empty value is no variable at all, as DOS's SET leaves it.
  if (!ultrasnd.empty()) environment["ULTRASND"] = ultrasnd;
  dos_.SetEnvironment(environment);

  if (const std::uint16_t base = ultrasnd.empty() ? 0 : UltrasndBasePort(ultrasnd); base != 0) {
    card_ = std::make_unique<Gf1>(clock_, ports_, pic_, dma_, memory_, base);
  }
}

Machine::~Machine() = default;

void Machine::Charge(CostKind kind, std::uint64_t units) {
  // Fractions of a nanosecond are carried to the next charge, so many small charges add up
  // to what one large charge would be.
  const double ns = static_cast<double>(units) * costs_.Of(kind) + chargeCarry_;
  const double whole = std::floor(ns);
  chargeCarry_ = ns - whole;
  clock_.Charge(static_cast<Nanoseconds>(whole));
}

void Machine::DeliverInterrupts() {
  // Each handler runs with the flag clear and its IRET sets it again, so the loop takes the
  // next request the 8259 lets through; a handler that enables interrupts itself lets
  // higher-priority lines in from inside it through the same path.
  while (cpu_.InterruptsEnabled()) {
    const std::optional<std::uint8_t> vector = pic_.Acknowledge();
    if (!vector) return;
    cpu_.EnterHardwareInterrupt(*vector);
  }
}

void Machine::SetPacer(std::function<void()> pace, Nanoseconds interval) {
  pace_ = std::move(pace);
  paceInterval_ = interval;
  if (!paceEvent_) {
    paceEvent_ = std::make_unique<Event>(clock_, "host pacing", [this] {
      if (pace_) pace_();
      if (pace_ && paceInterval_ > 0) paceEvent_->ScheduleAt(clock_.Now() + paceInterval_);
    });
  }
  if (pace_ && interval > 0) {
    paceEvent_->ScheduleAt(clock_.Now() + interval);
  } else {
    paceEvent_->Cancel();
  }
}

int Machine::RunProgram(const ProgramLayout& layout, const std::function<void()>& main) {
  // DOS's memory below the first free paragraph, then the program's block: its control
  // block, PSP, image, stack and heap, so the room above is the same in every run.
  dos_.CloseAllFiles();
  dos_.ResetMemory();
  const auto psp = static_cast<std::uint16_t>(Dos::kFirstFreeParagraph + 1);
  dos_.SetPspSegment(psp);
  const std::uint32_t imageParagraphs = Paragraphs(layout.imageBytes);
  const std::uint32_t stackParagraphs = Paragraphs(layout.stackBytes);
  const std::uint32_t heapParagraphs = Paragraphs(layout.heapBytes);
  const std::uint32_t blockParagraphs = kPspParagraphs + imageParagraphs + stackParagraphs + heapParagraphs;
  if (blockParagraphs > 0xFFFF) throw std::invalid_argument("program layout larger than conventional memory");
  const DosResult block = dos_.AllocateMemory(static_cast<std::uint16_t>(blockParagraphs));
  if (!block.Ok() || block.value != psp) throw std::invalid_argument("program layout larger than conventional memory");

  const std::uint32_t pspLinear = std::uint32_t{psp} * kParagraph;
  std::memset(memory_.Pointer(pspLinear), 0, kPspParagraphs * kParagraph);
  memory_.Write16(pspLinear + 0x00, 0x20CD);  // INT 20h
  memory_.Write16(pspLinear + 0x02, static_cast<std::uint16_t>(psp + blockParagraphs));
  memory_.Write16(pspLinear + 0x2C, dos_.EnvironmentSegment());
  memory_.Write8(pspLinear + 0x81, 0x0D);  // an empty command tail

  const std::uint32_t heapLinear = (psp + kPspParagraphs + imageParagraphs + stackParagraphs) * kParagraph;
  runtime_.InitHeap(heapLinear, layout.heapBytes);
  std::memcpy(savedVectors_.data(), memory_.Pointer(0), savedVectors_.size());

  int code = 0;
  try {
    cpu_.EnableInterrupts();
    main();
  } catch (const ProgramExit& exit) {
    code = exit.code;
  }
  // DOS's part of the exit: the program's files closed, its memory given back.
  dos_.CloseAllFiles();
  dos_.ResetMemory();
  cpu_.EnableInterrupts();
  return code;
}

void Machine::RestoreDevices() {
  bios_.VideoService(0x0003);
  if (card_) card_->Reset();
  pit_.Reset();
  std::memcpy(memory_.Pointer(0), savedVectors_.data(), savedVectors_.size());
}

}  // namespace machine
