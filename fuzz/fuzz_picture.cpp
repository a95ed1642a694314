// Fuzzes the picture loader with whole files: whatever the header says, the loader writes
// nothing outside its destination, and a file it cannot use ends the program cleanly with a
// run-time error. The input's length picks the destination: a 64,000-byte page or a
// 65,535-byte texture area.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "machine/machine.h"
#include "pictures/picture.h"
#include "tests/scratch_folder.h"

namespace {

constexpr std::uint32_t kGuardBytes = 4096;
constexpr std::uint8_t kGuard = 0xA5;

// The emulated current directory, with the data folder the loader reads from.
const std::filesystem::path& ShowFolder() {
  static const test_support::ScratchFolder folder("zorbeline-fuzz-picture");
  static const bool made = std::filesystem::create_directories(folder.Path() / "data");
  (void)made;
  return folder.Path();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    std::ofstream file(ShowFolder() / "data" / "fuzz.sci", std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  machine::MachineOptions options;
  options.ultrasnd = "";
  machine::Machine m(options);
  m.DosServices().SetCurrentDirectory(ShowFolder());
  m.DosServices().SetConsole(nullptr);

  const std::uint32_t destBytes = size % 2 ? 64'000 : 65'535;
  pictures::PictureLoader loader;
  m.RunProgram({}, [&] {
    // The destination with a guard band on both sides, all from the heap.
    const machine::FarPointer block = m.Rtl().GetMem(destBytes + 2 * kGuardBytes, "fuzz");
    std::uint8_t* bytes = m.Mem().Pointer(block);
    std::fill_n(bytes, destBytes + 2 * kGuardBytes, kGuard);
    const machine::FarPointer dest = machine::NormalisedPointer(block.ToLinear() + kGuardBytes);
    try {
      pictures::LoadPicture(m, loader, "data\\fuzz.sci", dest, destBytes, true);
    } catch (const machine::ProgramExit&) {
      // Refused or short: nothing may have been written around the destination either way.
      for (std::uint32_t k = 0; k < kGuardBytes; ++k) {
        if (bytes[k] != kGuard || bytes[kGuardBytes + destBytes + k] != kGuard) std::abort();
      }
      throw;
    }
    for (std::uint32_t k = 0; k < kGuardBytes; ++k) {
      if (bytes[k] != kGuard || bytes[kGuardBytes + destBytes + k] != kGuard) std::abort();
    }
    if (pictures::PixelCount(loader.PictureHeader) > destBytes) std::abort();
  });
  return 0;
}
