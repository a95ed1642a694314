// The generated show folder, read back: its files as bytes, palette brightness, and a
// machine whose current directory is the folder, running code as the show's program (in
// the show's memory layout) so the project's own loaders read the files.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "demo/show_files.h"
#include "machine/machine.h"

namespace tools_test {

using Bytes = std::vector<std::uint8_t>;

inline std::filesystem::path ShowFolder() { return ZORBELINE_SHOW_DIR; }

// The bytes of a file of the show folder ("zorbel2.s3m", "data/kep.sci", or a DOS name of
// the show's list); empty, with a failure recorded, when it is missing.
inline Bytes ShowFile(std::string_view relative) {
  std::ifstream in(ShowFolder() / demo::files::HostPath(relative), std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "missing from the show folder: " << relative;
    return {};
  }
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline unsigned Word(const Bytes& b, std::size_t at) { return b[at] | (b[at + 1] << 8); }
inline int SignedWord(const Bytes& b, std::size_t at) { return static_cast<std::int16_t>(Word(b, at)); }

using Palette = std::array<std::uint8_t, 768>;

inline Palette PaletteOf(const Bytes& bytes, std::size_t at = 0) {
  Palette p{};
  if (bytes.size() >= at + 768) std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), 768, p.begin());
  return p;
}
// Perceived brightness of an entry, 0..63 (weights of the usual luma formula).
inline double Luma(const Palette& p, int entry) {
  return 0.299 * p[entry * 3] + 0.587 * p[entry * 3 + 1] + 0.114 * p[entry * 3 + 2];
}

// Pictures: the header fields and the pixels after the 778 bytes of header and palette.
constexpr std::size_t kPixelOffset = 778;
inline unsigned PictureWidth(const Bytes& f) { return Word(f, 4); }
inline unsigned PictureHeight(const Bytes& f) { return Word(f, 6); }
inline std::uint8_t Pixel(const Bytes& f, unsigned x, unsigned y) {
  return f[kPixelOffset + std::size_t{y} * PictureWidth(f) + x];
}

// The show's machine (card at 220h, IRQ 11), its current directory the show folder.
class ShowMachine : public ::testing::Test {
 protected:
  ShowMachine() { m.DosServices().SetCurrentDirectory(ShowFolder()); }
  // Runs `body` as the program, laid out as the show is (stack 25,000, heap 389,824
  // bytes), so what the player takes from DOS is what is left to it during the show.
  int RunAsShow(const std::function<void()>& body) { return m.RunProgram(machine::ProgramLayout{}, body); }
  Bytes Read(machine::FarPointer at, std::uint32_t count) {
    const std::uint8_t* p = m.Mem().Pointer(at.ToLinear());
    return Bytes(p, p + count);
  }
  void Write(machine::FarPointer at, const Bytes& bytes) {
    std::copy(bytes.begin(), bytes.end(), m.Mem().Pointer(at.ToLinear()));
  }
  std::string Console() { return m.DosServices().ConsoleText(); }

  machine::Machine m;
};

}  // namespace tools_test
