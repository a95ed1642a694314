// Whole-file reads: open, find the size, check it against what the read takes, read it all
// in one 16-bit count, close.
#include "demo/show_reads.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "machine/machine.h"

namespace demo::files {

namespace {

std::string Place(std::string_view fileName) { return "ReadWholeFile(" + std::string(fileName) + ")"; }

}  // namespace

std::uint32_t FileSizeOrDie(machine::Machine& m, std::string_view fileName) {
  machine::Dos& dos = m.DosServices();
  const machine::DosResult open = dos.OpenFile(fileName, 0);
  if (!open.Ok()) m.Rtl().RunError(open.error, Place(fileName));
  const auto handle = static_cast<std::uint16_t>(open.value);
  const machine::DosResult end = dos.SeekFile(handle, 0, 2);
  dos.CloseFile(handle);
  if (!end.Ok()) m.Rtl().RunError(end.error, Place(fileName));
  return end.value;
}

std::uint16_t WholeFileSizeOrDie(machine::Machine& m, const ShowRead& read) {
  const std::uint32_t size = FileSizeOrDie(m, read.file);
  // A byte count is 16 bits wide, so a larger file would be read as its size modulo 65,536;
  // a shorter one than the consumer uses would leave it reading what the buffer held before.
  char reason[96] = "";
  if (size > read.bytes || size > kLargestRead) {
    std::snprintf(reason, sizeof reason, ": a file of %u bytes, where at most %u fit", unsigned{size},
                  unsigned{std::min(read.bytes, kLargestRead)});
  } else if (size < read.fewest) {
    std::snprintf(reason, sizeof reason, ": a file of %u bytes, where at least %u are needed", unsigned{size},
                  unsigned{read.fewest});
  }
  if (reason[0] != 0) m.Rtl().RunError(machine::Runtime::kDiskReadError, Place(read.file) + reason);
  return static_cast<std::uint16_t>(size);
}

std::uint16_t ReadWholeFile(machine::Machine& m, const ShowRead& read, machine::FarPointer dest) {
  const std::uint16_t size = WholeFileSizeOrDie(m, read);
  m.Rtl().ReadFileOrDie(read.file, dest.ToLinear(), size, 0, Place(read.file));
  return size;
}

}  // namespace demo::files
