// The palette services and the block reader.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "tests/scratch_folder.h"
#include "video/palette.h"
#include "video/video.h"

namespace {

using video::Palette;

// A show folder of its own with a data\ folder, removed afterwards.
class ShowFolder {
 public:
  ShowFolder() { std::filesystem::create_directories(Path() / "data"); }
  const std::filesystem::path& Path() const { return folder_.Path(); }
  void Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    std::ofstream(Path() / "data" / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

 private:
  test_support::ScratchFolder folder_{"zorbeline-palette"};
};

class PaletteTest : public ::testing::Test {
 protected:
  machine::Machine m{machine::MachineOptions::NoCard()};
  video::Palettes palettes;

  Palette DacNow() {
    Palette p;
    std::copy(m.Video().Dac().begin(), m.Video().Dac().end(), p.begin());
    return p;
  }
  static Palette Filled(std::uint8_t value) {
    Palette p;
    p.fill(value);
    return p;
  }
};

TEST_F(PaletteTest, ScalePaletteMultipliesByLevelOver64) {
  struct Case {
    std::uint8_t level;
    std::uint8_t source;
    std::uint8_t expected;
  };
  const Case cases[] = {
      // clang-format off
      {64, 63, 63}, {64, 1, 1},                 // 64: the source unchanged
      {65, 63, 63}, {65, 62, 62},               // 65 (the show's largest): 63 x 65 / 64 = 63.98
      {33, 63, 32}, {33, 1, 0},  {33, 2, 1},    // 33: halves, rounded down
      {1, 63, 0},   {0, 63, 0},                 // 1: everything below 64 becomes 0
      {255, 63, 251},                           // 63 x 255 = 16,065; >> 6 = 251
      {255, 255, 248},                          // the 16-bit product 65,025 >> 6 = 1,016: low byte
      // clang-format on
  };
  for (const Case& c : cases) {
    palettes.SourcePalette.fill(c.source);
    video::ScalePalette(m, palettes, c.level);
    EXPECT_EQ(palettes.WorkPalette, Filled(c.expected)) << "level " << int{c.level} << " source " << int{c.source};
  }
}

TEST_F(PaletteTest, ScalePalette64CopiesEveryByteAndShowsItAfterTheRetrace) {
  for (std::size_t k = 0; k < 768; ++k) palettes.SourcePalette[k] = static_cast<std::uint8_t>((k * 7) % 64);
  palettes.SourcePalette[767] = 41;  // the blue of entry 255
  const machine::Nanoseconds retrace = m.Video().NextRetraceStart(m.Now());
  video::ScalePalette(m, palettes, 64);
  EXPECT_EQ(palettes.WorkPalette, palettes.SourcePalette);
  EXPECT_EQ(DacNow(), palettes.SourcePalette);
  EXPECT_GE(m.Now(), retrace) << "the DAC is written after waiting for the retrace";
}

TEST_F(PaletteTest, FadeStepDownTakesAnyPaletteToBlackIn63Steps) {
  palettes.WorkPalette.fill(63);
  palettes.WorkPalette[5] = 0;
  palettes.WorkPalette[6] = 1;
  video::FadeStepDown(m, palettes);
  EXPECT_EQ(palettes.WorkPalette[0], 62);
  EXPECT_EQ(palettes.WorkPalette[767], 62);
  EXPECT_EQ(palettes.WorkPalette[5], 0) << "0 stays 0";
  EXPECT_EQ(palettes.WorkPalette[6], 0);
  EXPECT_EQ(DacNow(), palettes.WorkPalette);
  for (int i = 1; i < 63; ++i) video::FadeStepDown(m, palettes);
  EXPECT_EQ(palettes.WorkPalette, Filled(0));
  video::FadeStepDown(m, palettes);
  EXPECT_EQ(palettes.WorkPalette, Filled(0));
  EXPECT_EQ(DacNow(), Filled(0));
}

TEST_F(PaletteTest, ShowWritesAll256EntriesWithoutWaiting) {
  palettes.WorkPalette.fill(10);
  palettes.SourcePalette.fill(20);
  palettes.SourcePalette[767] = 99;  // above 63: the DAC keeps the low 6 bits
  const machine::Nanoseconds start = m.Now();
  video::ShowWorkPalette(m, palettes);
  EXPECT_EQ(DacNow(), Filled(10));
  video::ShowSourcePalette(m, palettes);
  EXPECT_EQ(DacNow()[0], 20);
  EXPECT_EQ(DacNow()[767], 99 & 63);
  // Two palettes: 2 x 769 port writes at the bus's access time, no retrace wait.
  EXPECT_EQ(m.Now() - start, 2 * 769 * machine::PortBus::kAccessTime);
}

TEST_F(PaletteTest, WriteDacStartsAtTheGivenEntry) {
  const Palette before = DacNow();
  const std::uint8_t rgb[3] = {1, 2, 3};
  video::WriteDac(m, 42, rgb);
  EXPECT_EQ(DacNow()[42 * 3], 1);
  EXPECT_EQ(DacNow()[42 * 3 + 2], 3);
  EXPECT_EQ(DacNow()[41 * 3 + 2], before[41 * 3 + 2]);
  EXPECT_EQ(DacNow()[43 * 3], before[43 * 3]);
}

class LoadBlockTest : public PaletteTest {
 protected:
  void SetUp() override {
    std::vector<std::uint8_t> file(778 + 100);
    for (std::size_t k = 0; k < file.size(); ++k) file[k] = static_cast<std::uint8_t>(k % 64);
    folder.Write("pal1.pal", file);
    m.DosServices().SetCurrentDirectory(folder.Path());
  }
  // Runs `body` as the program; returns its exit code.
  int Run(const std::function<void()>& body) { return m.RunProgram({}, body); }
  bool Reported(const std::string& line) { return m.DosServices().ConsoleText().find(line) != std::string::npos; }
  ShowFolder folder;
};

TEST_F(LoadBlockTest, ReadsFromThePositionIntoPalettesAndMemory) {
  EXPECT_EQ(Run([&] {
              video::LoadBlock(m, "data\\pal1.pal", palettes.WorkPalette, 768, 0);
              // 10-byte header and 768-byte palette skipped, as for a picture's pixels.
              video::LoadBlock(m, "DATA\\PAL1.PAL", machine::FarPointer{0, 0x7000}, 100, 778);
              // The count is the low word of the size.
              video::LoadBlock(m, "data\\pal1.pal", palettes.SourcePalette, 0x10000 + 10, 0);
            }),
            0);
  for (std::size_t k = 0; k < 768; ++k) ASSERT_EQ(palettes.WorkPalette[k], k % 64) << k;
  EXPECT_EQ(m.Mem().Read8(0x70000), 778 % 64);
  EXPECT_EQ(m.Mem().Read8(0x70000 + 99), (778 + 99) % 64);
  EXPECT_EQ(m.Mem().Read8(0x70000 + 100), 0) << "nothing past the count";
  EXPECT_EQ(palettes.SourcePalette[9], 9);
  EXPECT_EQ(palettes.SourcePalette[10], 0);
}

TEST_F(LoadBlockTest, AMissingFileIsRunTimeError2) {
  EXPECT_EQ(Run([&] { video::LoadBlock(m, "data\\none.pal", palettes.WorkPalette, 768, 0); }), 2);
  EXPECT_TRUE(Reported("Runtime error 2 at LoadBlock(data\\none.pal)."));
}

TEST_F(LoadBlockTest, FewerBytesThanAskedIsRunTimeError100) {
  EXPECT_EQ(Run([&] { video::LoadBlock(m, "data\\pal1.pal", machine::FarPointer{0, 0x7000}, 101, 778); }), 100);
  EXPECT_TRUE(Reported("Runtime error 100 at LoadBlock(data\\pal1.pal)."));
}

}  // namespace
