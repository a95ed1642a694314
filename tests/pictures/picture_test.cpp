// The picture loader: pixel counts, buffer sizes, the palette, short and missing files.
#include "pictures/picture.h"
#include "tests/pictures/pictures_fixture.h"

#include <algorithm>
#include <cstdio>

namespace pictures_test {
namespace {

using pictures::LoadPicture;

class PictureTest : public ShowFolderTest {
 protected:
  static constexpr machine::FarPointer kDest{0, 0x3000};
  static constexpr std::uint32_t kDestLinear = 0x30000;

  // Fills 65,537 bytes from the destination with `value`, one past a texture page.
  void Prefill(std::uint8_t value) { std::fill_n(Bytes(kDestLinear), 65'537, value); }
  // Loads `name` into the destination as the program; returns the exit code.
  int Load(const char* name, std::uint32_t destBytes, bool setPalette = false) {
    return Run([&] { LoadPicture(m, loader, name, kDest, destBytes, setPalette); });
  }
  pictures::PictureLoader loader;
};

TEST_F(PictureTest, ThePixelCountIsTheProductMinusOneIn16Bits) {
  struct Case {
    std::uint16_t width, height, count;
  };
  const Case cases[] = {
      // clang-format off
      {320, 200, 63'999}, {256, 256, 65'535},  // 65,536 reduces to 0, minus one wraps
      {1, 1, 0},          {16, 16, 255},       {320, 205, 63},  // 65,600 reduces to 64
      {0, 200, 65'535},   {200, 0, 65'535},    // no pixels: wraps too, so the loader refuses it
      // clang-format on
  };
  for (const Case& c : cases) {
    pictures::PictureFileHeader h;
    h.Width = c.width;
    h.Height = c.height;
    EXPECT_EQ(pictures::PixelCount(h), c.count) << c.width << " x " << c.height;
  }
}

TEST_F(PictureTest, A320x200PictureLeavesItsLastPixelsByte) {
  WriteFile("kep.sci", PictureFile(320, 200));
  Prefill(0xEE);
  ASSERT_EQ(Load("data\\kep.sci", 64'000), 0);
  EXPECT_EQ(Bytes(kDestLinear)[0], PicturePixel(0));
  EXPECT_EQ(Bytes(kDestLinear)[63'998], PicturePixel(63'998));
  EXPECT_EQ(Bytes(kDestLinear)[63'999], 0xEE) << "the bottom-right pixel is never read";
  EXPECT_EQ(loader.PictureHeader.Width, 320);
  EXPECT_EQ(loader.PictureHeader.Height, 200);
  EXPECT_EQ(loader.PictureHeader.Signature[0], 'R');
  EXPECT_EQ(loader.PictureHeader.PaletteType, 0xAF);
}

TEST_F(PictureTest, A256x256PictureFills65535BytesOfATexturePageOrA65535ByteArea) {
  WriteFile("hatter5.sci", PictureFile(256, 256));
  for (std::uint32_t destBytes : {65'536u, 65'535u}) {
    Prefill(0xEE);
    ASSERT_EQ(Load("data\\hatter5.sci", destBytes), 0) << destBytes;
    EXPECT_EQ(Bytes(kDestLinear)[65'534], PicturePixel(65'534));
    EXPECT_EQ(Bytes(kDestLinear)[65'535], 0xEE) << "texel (255, 255) is left as it was";
  }
}

TEST_F(PictureTest, ThePaletteGoesToTheDacOnlyWhenAsked) {
  WriteFile("1.sci", PictureFile(320, 200));
  const auto dacBefore = m.Video().Dac();
  ASSERT_EQ(Load("data\\1.sci", 64'000, false), 0);
  EXPECT_EQ(m.Video().Dac(), dacBefore);
  EXPECT_EQ(loader.PicturePalette[0], 0);
  EXPECT_EQ(loader.PicturePalette[767], (255 + 2) % 64);

  ASSERT_EQ(Load("data\\1.sci", 64'000, true), 0);
  const std::vector<std::uint8_t> file = PictureFile(320, 200);
  const auto& dac = m.Video().Dac();
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(dac[k], file[10 + k]) << "entry 0 from file bytes 10..12";
    EXPECT_EQ(dac[765 + k], file[775 + k]) << "entry 255 from file bytes 775..777";
  }
}

TEST_F(PictureTest, SetPictureDacWritesAll256EntriesFromEntry0) {
  video::Palette palette;
  for (std::size_t k = 0; k < palette.size(); ++k) palette[k] = static_cast<std::uint8_t>(63 - k % 64);
  pictures::SetPictureDac(m, palette);
  EXPECT_EQ(m.Video().Dac(), palette);
}

TEST_F(PictureTest, MissingAndShortFilesAreRunTimeErrors) {
  struct Case {
    const char* what;
    std::size_t fileBytes;  // 0: no file
    int code;
  };
  const std::size_t whole = 778 + 64'000;
  const Case cases[] = {
      {"missing", 0, 2},
      {"ends inside the header", 6, 100},
      {"ends inside the palette", 500, 100},
      {"ends inside the pixels", whole - 2, 100},  // even the unread last pixel may go, not two
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> file = PictureFile(320, 200);
    file.resize(c.fileBytes);
    if (c.fileBytes > 0) WriteFile("cut.sci", file);
    machine::Machine fresh(machine::MachineOptions::NoCard());
    fresh.DosServices().SetCurrentDirectory(m.DosServices().CurrentDirectory());
    const int code = fresh.RunProgram({}, [&] { LoadPicture(fresh, loader, "data\\cut.sci", kDest, 64'000, false); });
    EXPECT_EQ(code, c.code) << c.what;
    EXPECT_NE(fresh.DosServices().ConsoleText().find("at LoadPicture(data\\cut.sci)"), std::string::npos) << c.what;
  }
}

TEST_F(PictureTest, AFileMissingOnlyTheUnreadLastPixelLoads) {
  WriteFile("cut.sci", PictureFile(320, 200, 1));
  EXPECT_EQ(Load("data\\cut.sci", 64'000), 0);
}

TEST_F(PictureTest, HeadersThatDoNotFitTheBufferAreRefusedBeforeAnyPixelIsWritten) {
  struct Case {
    std::uint16_t width, height;
    std::uint32_t destBytes;
  };
  const Case cases[] = {
      // clang-format off
      {320, 201, 64'000},  // 64,319 bytes into a page
      {256, 256, 64'000},  // a texture into a page
      {0, 200, 65'536},    // no pixels: the count would wrap to 65,535
      {320, 0, 65'536},
      {320, 205, 65'536},        // 65,600 pixels, whose 16-bit product would give a count of 63
      {300, 300, 64'000},        // 90,000 pixels, a 16-bit count of 24,463
      {65'535, 65'535, 65'536},  // a product past the int range, whose 16-bit count would be 0
      // clang-format on
  };
  for (const Case& c : cases) {
    // The header and palette only: the loader refuses before it reads a pixel.
    WriteFile("big.sci", PictureFile(c.width, c.height, std::size_t{c.width} * c.height));
    machine::Machine fresh(machine::MachineOptions::NoCard());
    fresh.DosServices().SetCurrentDirectory(m.DosServices().CurrentDirectory());
    std::fill_n(fresh.Mem().Pointer(kDestLinear), 65'537, 0xEE);
    const int code =
        fresh.RunProgram({}, [&] { LoadPicture(fresh, loader, "data\\big.sci", kDest, c.destBytes, false); });
    EXPECT_EQ(code, machine::Runtime::kDiskReadError) << c.width << " x " << c.height;
    char expected[128];
    std::snprintf(expected, sizeof expected, "at LoadPicture(data\\big.sci): a %u x %u picture", unsigned{c.width},
                  unsigned{c.height});
    EXPECT_NE(fresh.DosServices().ConsoleText().find(expected), std::string::npos) << expected;
    EXPECT_EQ(std::count(fresh.Mem().Pointer(kDestLinear), fresh.Mem().Pointer(kDestLinear) + 65'537, 0xEE), 65'537);
  }
}

}  // namespace
}  // namespace pictures_test
