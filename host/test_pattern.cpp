// The test picture's palette and drawing, and the small DOS program that shows it.
#include "host/test_pattern.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "machine/page_geometry.h"
#include "video/video.h"

namespace host {

namespace {

constexpr int kWidth = machine::kPageWidth;
constexpr int kHeight = machine::kPageHeight;

// Colour indices of the pattern.
constexpr std::uint8_t kBackground = 0;
constexpr std::uint8_t kWhite = 1;
constexpr std::uint8_t kBarsFirst = 1;  // 1..8: white, yellow, cyan, green, magenta, red, blue, black
constexpr std::uint8_t kMarker = 9;
constexpr std::uint8_t kGreyFirst = 16;  // 16..79: 64 greys
constexpr std::uint8_t kRedFirst = 80;   // 80..143, 144..207, 208..255: red, green, blue ramps
constexpr std::uint8_t kGreenFirst = 144;
constexpr std::uint8_t kBlueFirst = 208;

void Put(std::uint8_t* page, int x, int y, std::uint8_t colour) {
  if (x >= 0 && x < kWidth && y >= 0 && y < kHeight) page[y * kWidth + x] = colour;
}

void FillRect(std::uint8_t* page, int x0, int y0, int w, int h, std::uint8_t colour) {
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) Put(page, x, y, colour);
}

}  // namespace

machine::ProgramLayout TestPatternLayout() {
  machine::ProgramLayout layout;
  layout.heapBytes = 65'536;
  return layout;
}

void TestPatternPalette(std::uint8_t palette[768]) {
  std::memset(palette, 0, 768);
  const auto set = [palette](int i, int r, int g, int b) {
    palette[i * 3] = static_cast<std::uint8_t>(r);
    palette[i * 3 + 1] = static_cast<std::uint8_t>(g);
    palette[i * 3 + 2] = static_cast<std::uint8_t>(b);
  };
  set(kBackground, 0, 0, 12);
  const int bars[8][3] = {{63, 63, 63}, {63, 63, 0}, {0, 63, 63}, {0, 63, 0},
                          {63, 0, 63},  {63, 0, 0},  {0, 0, 63},  {0, 0, 0}};
  for (int i = 0; i < 8; ++i) set(kBarsFirst + i, bars[i][0], bars[i][1], bars[i][2]);
  set(kMarker, 63, 32, 0);
  for (int i = 0; i < 64; ++i) {
    set(kGreyFirst + i, i, i, i);
    set(kRedFirst + i, i, 0, 0);
    set(kGreenFirst + i, 0, i, 0);
  }
  for (int i = 0; i < 48; ++i) set(kBlueFirst + i, 0, 0, i * 63 / 47);
}

void DrawTestPattern(std::uint8_t* page, unsigned frame) {
  std::memset(page, kBackground, kWidth * kHeight);
  for (int i = 0; i < 8; ++i) FillRect(page, i * 40, 0, 40, 36, static_cast<std::uint8_t>(kBarsFirst + i));
  for (int x = 0; x < kWidth; ++x) {
    FillRect(page, x, 40, 1, 16, static_cast<std::uint8_t>(kGreyFirst + x / 5));
    FillRect(page, x, 170, 1, 8, static_cast<std::uint8_t>(kRedFirst + x / 5));
    FillRect(page, x, 178, 1, 8, static_cast<std::uint8_t>(kGreenFirst + x / 5));
    FillRect(page, x, 186, 1, 8, static_cast<std::uint8_t>(kBlueFirst + x * 48 / kWidth));
  }
  // A circle on a 4:3 screen: a pixel is 1.2 times as tall as wide, so 60 across is 50 down.
  const double cx = 110, cy = 112, rx = 48, ry = 40;
  for (int a = 0; a < 2000; ++a) {
    const double t = a * 2 * 3.14159265358979 / 2000;
    Put(page, static_cast<int>(std::lround(cx + rx * std::cos(t))),
        static_cast<int>(std::lround(cy + ry * std::sin(t))), kWhite);
  }
  // A square of the same size: 96 wide, 80 tall.
  const int sx = 170, sy = 72;
  for (int i = 0; i <= 96; ++i) {
    Put(page, sx + i, sy, kWhite);
    Put(page, sx + i, sy + 80, kWhite);
  }
  for (int i = 0; i <= 80; ++i) {
    Put(page, sx, sy + i, kWhite);
    Put(page, sx + 96, sy + i, kWhite);
  }
  // The screen's edge, to show nothing is cut off.
  for (int x = 0; x < kWidth; ++x) {
    Put(page, x, 0, kWhite);
    Put(page, x, kHeight - 1, kWhite);
  }
  for (int y = 0; y < kHeight; ++y) {
    Put(page, 0, y, kWhite);
    Put(page, kWidth - 1, y, kWhite);
  }
  // The moving marker runs along the bottom of the square.
  FillRect(page, sx + 2 + static_cast<int>(frame % 88), sy + 70, 6, 8, kMarker);
}

void RunTestPattern(machine::Machine& m, const TestPatternOptions& options) {
  video::Services services(m);
  services.InstallKeyboard();
  m.DosServices().WriteConsole("test pattern: Escape ends it\r\n");
  const machine::Nanoseconds deadline = options.duration > 0 ? m.Now() + options.duration : 0;
  const machine::FarPointer page = m.Rtl().GetMem(kWidth * kHeight, "RunTestPattern (host/test_pattern)");

  video::SetVideoMode(m, 0x13);
  std::uint8_t palette[768];
  TestPatternPalette(palette);
  m.OutByte(0x3C8, 0);
  for (std::uint8_t component : palette) m.OutByte(0x3C9, component);

  for (unsigned frame = 0; !services.KeyDown[machine::KeyboardController::kEscape]; ++frame) {
    if (deadline != 0 && m.Now() >= deadline) break;
    DrawTestPattern(m.Mem().Pointer(page), frame);
    m.Charge(machine::CostKind::kPixelSimple, kWidth * kHeight);
    video::WaitRetrace(m);
    video::CopyDwords(m, page, video::kScreenPage, machine::kPageDwords);
  }

  video::CallVideoBios(m, 0x0003);
  services.RestoreKeyboard();
  m.DosServices().WriteConsole("test pattern done\r\n");
}

}  // namespace host
