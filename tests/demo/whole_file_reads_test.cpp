// The whole-file reads: a file shorter than its consumer uses, or longer than one read or the
// buffer takes, is run-time error 100 naming the file and the limit, before anything is read.
#include <gtest/gtest.h>

#include <fstream>

#include "demo/show_reads.h"
#include "tests/demo/show_fixture.h"

namespace demo {
namespace {

using testing::ScratchFolder;

struct Outcome {
  int code;
  std::string console;
  std::vector<std::uint8_t> read;  // what the buffer holds after the read
};

// Runs the read of `read`'s file, `size` bytes of 1, 2, 3, ... into a buffer of 65,536 bytes of
// EEh.
Outcome ReadWhole(const files::ShowRead& read, std::uint32_t size) {
  ScratchFolder folder;
  std::filesystem::create_directories(folder.Path() / "data");
  std::string name(read.file.substr(read.file.find('\\') + 1));
  std::vector<std::uint8_t> bytes(size);
  for (std::uint32_t k = 0; k < size; ++k) bytes[k] = static_cast<std::uint8_t>(k % 251 + 1);
  std::ofstream(folder.Path() / "data" / name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  machine::MachineOptions options;
  options.ultrasnd = "";
  machine::Machine m(options);
  m.DosServices().SetCurrentDirectory(folder.Path());
  m.DosServices().SetConsole(nullptr);
  Outcome out;
  out.code = m.RunProgram({}, [&] {
    const machine::FarPointer buffer = m.Rtl().GetMem(65'536, "buffer");
    std::fill_n(m.Mem().Pointer(buffer), 65'536, 0xEE);
    const std::uint16_t got = files::ReadWholeFile(m, read, buffer);
    const std::uint8_t* at = m.Mem().Pointer(buffer);
    out.read.assign(at, at + got);
  });
  out.console = m.DosServices().ConsoleText();
  return out;
}

TEST(WholeFileReads, SizesOutsideWhatTheReadTakesAreRunTimeError100WithTheLimit) {
  struct Case {
    const files::ShowRead& read;
    std::uint32_t size;
    const char* report;  // nullptr: the read succeeds
  };
  const Case cases[] = {
      // The light map: rows and columns 0..128 of 256-byte rows, in a 65,535-byte buffer.
      {files::kLightMapRead, 0, "ReadWholeFile(data\\ss.sss): a file of 0 bytes, where at least 32897 are needed"},
      {files::kLightMapRead, 32'896, "a file of 32896 bytes, where at least 32897 are needed"},
      {files::kLightMapRead, 32'897, nullptr},
      {files::kLightMapRead, 65'535, nullptr},
      {files::kLightMapRead, 65'536, "a file of 65536 bytes, where at most 65535 fit"},
      // The object texture: 65,535 bytes exactly, the page's last byte being the allocation's 0.
      {files::kObjectTextureRead, 32'767, "ReadWholeFile(data\\k.256): a file of 32767 bytes, where at least 65535"},
      {files::kObjectTextureRead, 65'534, "a file of 65534 bytes, where at least 65535 are needed"},
      {files::kObjectTextureRead, 65'535, nullptr},
      {files::kObjectTextureRead, 130'000, "a file of 130000 bytes, where at most 65535 fit"},
      // The first object: any size one read takes; the object check judges the image.
      {files::kFirstObjectRead, 25'204, nullptr},
      {files::kFirstObjectRead, 70'000, "ReadWholeFile(data\\9.v4): a file of 70000 bytes, where at most 65535 fit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.read.file) + " of " + std::to_string(c.size) + " bytes");
    const Outcome out = ReadWhole(c.read, c.size);
    if (c.report == nullptr) {
      EXPECT_EQ(out.code, 0) << out.console;
      ASSERT_EQ(out.read.size(), c.size);
      EXPECT_EQ(out.read.back(), static_cast<std::uint8_t>((c.size - 1) % 251 + 1));
    } else {
      EXPECT_EQ(out.code, machine::Runtime::kDiskReadError);
      EXPECT_NE(out.console.find(std::string("Runtime error 100 at ")), std::string::npos) << out.console;
      EXPECT_NE(out.console.find(c.report), std::string::npos) << out.console;
    }
  }
}

TEST(WholeFileReads, AMissingFileOrAFolderIsTheDosErrorAtTheRead) {
  ScratchFolder folder;
  std::filesystem::create_directories(folder.Path() / "data" / "ss.sss");
  machine::Machine m;
  m.DosServices().SetCurrentDirectory(folder.Path());
  m.DosServices().SetConsole(nullptr);
  EXPECT_EQ(m.RunProgram({}, [&] { files::WholeFileSizeOrDie(m, files::kLightMapRead); }), 5);
  EXPECT_NE(m.DosServices().ConsoleText().find("Runtime error 5 at ReadWholeFile(data\\ss.sss)."), std::string::npos);
  EXPECT_EQ(m.RunProgram({}, [&] { files::WholeFileSizeOrDie(m, files::kObjectTextureRead); }), 2);
  EXPECT_NE(m.DosServices().ConsoleText().find("Runtime error 2 at ReadWholeFile(data\\k.256)."), std::string::npos);
}

}  // namespace
}  // namespace demo
