// Whole-file reads: open, find the size, read it all in one 16-bit count, close.
#include "demo/show_files.h"

#include <string>

#include "machine/machine.h"

namespace demo::files {

namespace {

constexpr std::uint32_t kLargestCount = 0xFFFF;

[[noreturn]] void Fail(machine::Machine& m, int number, std::string_view fileName) {
  m.Rtl().RunError(number, std::string(fileName));
}

}  // namespace

std::uint32_t FileSizeOrDie(machine::Machine& m, std::string_view fileName) {
  machine::Dos& dos = m.DosServices();
  const machine::DosResult open = dos.OpenFile(fileName, 0);
  if (!open.Ok()) Fail(m, open.error, fileName);
  const auto handle = static_cast<std::uint16_t>(open.value);
  const machine::DosResult end = dos.SeekFile(handle, 0, 2);
  dos.CloseFile(handle);
  if (!end.Ok()) Fail(m, end.error, fileName);
  return end.value;
}

std::uint16_t ReadWholeFile(machine::Machine& m, std::string_view fileName, machine::FarPointer dest,
                            std::uint32_t capacity) {
  const std::uint32_t size = FileSizeOrDie(m, fileName);
  if (size > kLargestCount || size > capacity) {
    Fail(m, machine::Runtime::kDiskReadError, std::string(fileName) + " (larger than its buffer)");
  }
  m.Rtl().ReadFileOrDie(fileName, dest.ToLinear(), size, 0, fileName);
  return static_cast<std::uint16_t>(size);
}

}  // namespace demo::files
