// Where the picture lands in the window: 4:3, centred, whole prescale factors; and the same
// scaling done on the CPU, against a plain reading of the enlargement through a linear filter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "host/frame_colors.h"
#include "host/scaling.h"

namespace host {
namespace {

struct Case {
  const char* what;
  int outW, outH;
  bool integerOnly;
  ScreenRect dest;
  int prescaleX, prescaleY;
};

TEST(Scaling, Layouts) {
  const Case cases[] = {
      {"the first window, 960 x 720", 960, 720, false, {0, 0, 960, 720}, 3, 3},
      {"wide screen: pillars left and right", 1920, 1080, false, {240, 0, 1440, 1080}, 4, 5},
      {"tall window: bars above and below", 800, 1000, false, {0, 200, 800, 600}, 2, 3},
      {"smaller than the picture", 200, 100, false, {33, 0, 133, 100}, 1, 1},
      {"integer: 1.2 x k rows, whole factors", 1920, 1080, true, {320, 40, 1280, 1000}, 4, 5},
      {"integer: exact 4:3 at k = 5", 1600, 1200, true, {0, 0, 1600, 1200}, 5, 6},
      {"integer: never below 1", 100, 100, true, {-110, -50, 320, 200}, 1, 1},
  };
  for (const Case& c : cases) {
    const ScreenLayout layout = ComputeLayout(c.outW, c.outH, c.integerOnly);
    EXPECT_EQ(layout.dest, c.dest) << c.what << ": " << layout.dest.x << "," << layout.dest.y << " " << layout.dest.w
                                   << "x" << layout.dest.h;
    EXPECT_EQ(layout.prescaleX, c.prescaleX) << c.what;
    EXPECT_EQ(layout.prescaleY, c.prescaleY) << c.what;
    EXPECT_EQ(layout.linear, !c.integerOnly) << c.what;
  }
}

// What a graphics card shows: the picture enlarged by whole factors (nearest), read through a
// linear filter at each output pixel's centre, or the enlargement itself for integer scaling.
std::uint32_t Expected(const std::vector<std::uint32_t>& picture, const ScreenLayout& l, int x, int y) {
  const ScreenRect& d = l.dest;
  if (x < d.x || y < d.y || x >= d.x + d.w || y >= d.y + d.h) return 0;
  const int tw = kFrameWidth * l.prescaleX, th = kFrameHeight * l.prescaleY;
  const auto texel = [&](int i, int j, int shift) {
    i = std::clamp(i, 0, tw - 1);
    j = std::clamp(j, 0, th - 1);
    return static_cast<double>((picture[(j / l.prescaleY) * kFrameWidth + i / l.prescaleX] >> shift) & 0xFF);
  };
  const double u = (x - d.x + 0.5) * tw / d.w, v = (y - d.y + 0.5) * th / d.h;
  std::uint32_t out = 0xFF000000u;
  for (const int shift : {0, 8, 16}) {
    double value = 0;
    if (!l.linear) {
      value = texel(static_cast<int>(u), static_cast<int>(v), shift);
    } else {
      const double fu = u - 0.5, fv = v - 0.5;
      const int i = static_cast<int>(std::floor(fu)), j = static_cast<int>(std::floor(fv));
      const double a = fu - i, b = fv - j;
      value = (1 - a) * (1 - b) * texel(i, j, shift) + a * (1 - b) * texel(i + 1, j, shift) +
              (1 - a) * b * texel(i, j + 1, shift) + a * b * texel(i + 1, j + 1, shift);
    }
    out |= static_cast<std::uint32_t>(std::lround(value)) << shift;
  }
  return out;
}

TEST(Scaling, OnTheCpuAsAGraphicsCardWouldShowIt) {
  std::vector<std::uint32_t> picture(kFramePixels);
  std::uint32_t noise = 1;
  for (std::uint32_t& p : picture) p = 0xFF000000u | ((noise = noise * 1664525u + 1013904223u) >> 8);
  struct Size {
    int w, h;
    bool integerOnly;
  };
  SharpBilinearScaler scaler;
  for (const Size& s : {Size{960, 720, false}, Size{1001, 700, false}, Size{1920, 1080, false}, Size{200, 100, false},
                        Size{640, 480, true}, Size{100, 100, true}}) {
    const ScreenLayout layout = ComputeLayout(s.w, s.h, s.integerOnly);
    const std::size_t pitch = static_cast<std::size_t>(s.w) + 3;  // rows a little apart
    std::vector<std::uint32_t> out(pitch * s.h, 0x12345678u);
    scaler.Scale(picture, layout, out.data(), pitch, s.w, s.h);
    int worst = 0;
    for (int y = 0; y < s.h; ++y) {
      for (int x = 0; x < s.w; ++x) {
        const std::uint32_t got = out[y * pitch + x], want = Expected(picture, layout, x, y);
        if (want == 0) {
          ASSERT_EQ(got, 0u) << s.w << "x" << s.h << " border at " << x << "," << y;
          continue;
        }
        for (const int shift : {0, 8, 16}) {
          const int channel = static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF);
          worst = std::max(worst, std::abs(channel));
        }
      }
      // Past the row's end is not the output's.
      for (std::size_t x = s.w; x < pitch; ++x) ASSERT_EQ(out[y * pitch + x], 0x12345678u);
    }
    // Across and then down, each an 8-bit blend that rounds down: within 2 of the exact value.
    EXPECT_LE(worst, 2) << s.w << "x" << s.h;
  }
}

}  // namespace
}  // namespace host
