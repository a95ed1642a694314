// A machine whose DOS current directory is a show folder of the test's own, with helpers to
// write picture and font files into its data\ folder and to run code as the program.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "machine/machine.h"
#include "tests/scratch_folder.h"

namespace pictures_test {

class ShowFolderTest : public ::testing::Test {
 protected:
  ShowFolderTest() {
    std::filesystem::create_directories(folder_.Path() / "data");
    m.DosServices().SetCurrentDirectory(folder_.Path());
  }

  void WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(folder_.Path() / "data" / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // Runs `body` as the program and returns its exit code.
  int Run(const std::function<void()>& body) { return m.RunProgram({}, body); }
  bool Reported(const std::string& text) { return m.DosServices().ConsoleText().find(text) != std::string::npos; }
  std::uint8_t* Bytes(std::uint32_t linear) { return m.Mem().Pointer(linear); }

  machine::Machine m{machine::MachineOptions::NoCard()};

 private:
  test_support::ScratchFolder folder_{"zorbeline-pictures"};
};

// A picture file: header (signature "RIX3", width, height, palette type AFh, storage 0),
// 768 palette bytes (entry e: e mod 64, (e + 1) mod 64, (e + 2) mod 64), then the pixels
// (pixel k: (k mod 251) + 1, never 0), with `missing` bytes cut from the end
// (all of the pixels, for a header that no file could follow).
inline std::vector<std::uint8_t> PictureFile(std::uint16_t width, std::uint16_t height, std::size_t missing = 0) {
  // clang-format off
  std::vector<std::uint8_t> file = {'R', 'I', 'X', '3', static_cast<std::uint8_t>(width),
                                    static_cast<std::uint8_t>(width >> 8), static_cast<std::uint8_t>(height),
                                    static_cast<std::uint8_t>(height >> 8), 0xAF, 0};
  // clang-format on
  for (int e = 0; e < 256; ++e) {
    for (int c = 0; c < 3; ++c) file.push_back(static_cast<std::uint8_t>((e + c) % 64));
  }
  const std::size_t size = file.size() + std::size_t{width} * height - missing;
  for (std::size_t k = 0; file.size() < size; ++k) file.push_back(static_cast<std::uint8_t>(k % 251 + 1));
  file.resize(size);
  return file;
}

inline std::uint8_t PicturePixel(std::size_t k) { return static_cast<std::uint8_t>(k % 251 + 1); }

}  // namespace pictures_test
