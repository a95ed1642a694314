// Where the 320 x 200 picture goes in a window: shown at 4:3, so each pixel is 1.2 times as
// tall as it is wide. Sharp-bilinear scaling first enlarges by whole factors with nearest
// neighbour, then lets linear filtering cover the remaining fraction, so pixel edges stay
// crisp without uneven rows; the integer-only choice keeps whole factors and no filtering.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace host {

struct ScreenRect {
  int x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

struct ScreenLayout {
  ScreenRect dest;    // where the picture lands in the output, centred; borders around it
  int prescaleX = 1;  // whole nearest-neighbour factors before the linear step
  int prescaleY = 1;
  bool linear = true;  // false: the prescaled picture is shown as it is
};

ScreenLayout ComputeLayout(int outputWidth, int outputHeight, bool integerOnly);

// The same scaling on the CPU, for windows drawn without a graphics card's help: the 320 x 200
// picture (0xAARRGGBB) into a 32-bit image of `outputWidth` x `outputHeight` whose rows are
// `pitchPixels` apart, at `layout`, with the borders black. Each output pixel is what the
// linear filter reads from the whole-factor enlargement, so only pixels on the source's pixel
// edges are blends; rows that are not are copies of a row scaled once per frame.
class SharpBilinearScaler {
 public:
  void Scale(std::span<const std::uint32_t> picture, const ScreenLayout& layout, std::uint32_t* output,
             std::size_t pitchPixels, int outputWidth, int outputHeight);

 private:
  // Where one output column or row reads: two source pixels and the second's weight of 256.
  struct Tap {
    int first = 0;
    int second = 0;
    unsigned weight = 0;
  };
  void Plan(const ScreenLayout& layout, int outputWidth, int outputHeight);

  ScreenLayout planned_{};
  int plannedWidth_ = -1;
  int plannedHeight_ = -1;
  int firstColumn_ = 0;  // the picture's columns and rows inside the output
  int firstRow_ = 0;
  std::vector<Tap> columns_;
  std::vector<Tap> rows_;
  std::vector<std::uint32_t> scaledRows_;  // each source row scaled across, 200 x the width
};

}  // namespace host
