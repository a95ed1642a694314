// The window layout of the 320 x 200 picture at 4:3, sharp-bilinear or whole multiples only.
#include "host/scaling.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/frame_colors.h"

namespace host {

namespace {
// The vertical factor that goes with horizontal factor k at 4:3: 1.2 k, rounded.
int IntegerHeightFactor(int k) { return (12 * k + 5) / 10; }

// 0xAARRGGBB blended per channel: a + (b - a) x weight / 256.
std::uint32_t Blend(std::uint32_t a, std::uint32_t b, unsigned weight) {
  if (weight == 0 || a == b) return a;
  const unsigned keep = 256 - weight;
  const std::uint32_t redBlue = (((a & 0xFF00FFu) * keep + (b & 0xFF00FFu) * weight) >> 8) & 0xFF00FFu;
  const std::uint32_t alphaGreen = (((a >> 8) & 0xFF00FFu) * keep + ((b >> 8) & 0xFF00FFu) * weight) & 0xFF00FF00u;
  return redBlue | alphaGreen;
}
}  // namespace

ScreenLayout ComputeLayout(int outputWidth, int outputHeight, bool integerOnly) {
  outputWidth = std::max(outputWidth, 1);
  outputHeight = std::max(outputHeight, 1);
  ScreenLayout layout;
  if (integerOnly) {
    int k = 1;
    while (kFrameWidth * (k + 1) <= outputWidth && kFrameHeight * IntegerHeightFactor(k + 1) <= outputHeight) ++k;
    layout.prescaleX = k;
    layout.prescaleY = IntegerHeightFactor(k);
    layout.dest.w = kFrameWidth * layout.prescaleX;
    layout.dest.h = kFrameHeight * layout.prescaleY;
    layout.linear = false;
  } else {
    // The largest 4:3 rectangle that fits.
    if (outputWidth * 3 > outputHeight * 4) {
      layout.dest.h = outputHeight;
      layout.dest.w = outputHeight * 4 / 3;
    } else {
      layout.dest.w = outputWidth;
      layout.dest.h = outputWidth * 3 / 4;
    }
    layout.prescaleX = std::max(1, layout.dest.w / kFrameWidth);
    layout.prescaleY = std::max(1, layout.dest.h / kFrameHeight);
  }
  layout.dest.x = (outputWidth - layout.dest.w) / 2;
  layout.dest.y = (outputHeight - layout.dest.h) / 2;
  return layout;
}

void SharpBilinearScaler::Plan(const ScreenLayout& layout, int outputWidth, int outputHeight) {
  planned_ = layout;
  plannedWidth_ = outputWidth;
  plannedHeight_ = outputHeight;
  // The part of the picture inside the output.
  firstColumn_ = std::max(0, layout.dest.x);
  firstRow_ = std::max(0, layout.dest.y);
  const int lastColumn = std::min(outputWidth, layout.dest.x + layout.dest.w);
  const int lastRow = std::min(outputHeight, layout.dest.y + layout.dest.h);
  // A linear read of the enlargement (`size` x `factor` texels across `span` output pixels) at
  // each output pixel's centre; texel t is source pixel t / factor.
  const auto taps = [](int from, int to, int origin, int span, int size, int factor, bool linear) {
    std::vector<Tap> out;
    const int texels = size * factor;
    for (int i = from; i < to; ++i) {
      const double centre = (i - origin + 0.5) * texels / span;
      if (!linear) {
        const int t = std::clamp(static_cast<int>(centre), 0, texels - 1);
        out.push_back({t / factor, t / factor, 0});
        continue;
      }
      const double u = centre - 0.5;
      const int t0 = static_cast<int>(std::floor(u));
      const auto weight = static_cast<unsigned>(std::lround((u - t0) * 256));
      const int a = std::clamp(t0, 0, texels - 1) / factor;
      const int b = std::clamp(t0 + 1, 0, texels - 1) / factor;
      out.push_back(weight >= 256 ? Tap{b, b, 0} : Tap{a, b, a == b ? 0u : weight});
    }
    return out;
  };
  columns_ = taps(firstColumn_, lastColumn, layout.dest.x, layout.dest.w, kFrameWidth, layout.prescaleX, layout.linear);
  rows_ = taps(firstRow_, lastRow, layout.dest.y, layout.dest.h, kFrameHeight, layout.prescaleY, layout.linear);
  scaledRows_.assign(static_cast<std::size_t>(kFrameHeight) * columns_.size(), 0);
}

void SharpBilinearScaler::Scale(std::span<const std::uint32_t> picture, const ScreenLayout& layout,
                                std::uint32_t* output, std::size_t pitchPixels, int outputWidth, int outputHeight) {
  if (!(layout.dest == planned_.dest) || layout.prescaleX != planned_.prescaleX ||
      layout.prescaleY != planned_.prescaleY || layout.linear != planned_.linear || outputWidth != plannedWidth_ ||
      outputHeight != plannedHeight_) {
    Plan(layout, outputWidth, outputHeight);
  }
  const std::size_t width = columns_.size();
  for (int y = 0; y < kFrameHeight; ++y) {
    const std::uint32_t* source = picture.data() + static_cast<std::size_t>(y) * kFrameWidth;
    std::uint32_t* scaled = scaledRows_.data() + static_cast<std::size_t>(y) * width;
    for (std::size_t x = 0; x < width; ++x) {
      const Tap& c = columns_[x];
      scaled[x] = Blend(source[c.first], source[c.second], c.weight);
    }
  }
  const auto clearRow = [&](int y, int from, int to) {
    if (to > from) std::memset(output + static_cast<std::size_t>(y) * pitchPixels + from, 0, 4u * (to - from));
  };
  const int lastRow = firstRow_ + static_cast<int>(rows_.size());
  const int lastColumn = firstColumn_ + static_cast<int>(width);
  for (int y = 0; y < outputHeight; ++y) {
    if (y < firstRow_ || y >= lastRow) {
      clearRow(y, 0, outputWidth);
      continue;
    }
    clearRow(y, 0, firstColumn_);
    clearRow(y, lastColumn, outputWidth);
    const Tap& r = rows_[static_cast<std::size_t>(y - firstRow_)];
    std::uint32_t* out = output + static_cast<std::size_t>(y) * pitchPixels + firstColumn_;
    const std::uint32_t* a = scaledRows_.data() + static_cast<std::size_t>(r.first) * width;
    if (r.weight == 0) {
      std::memcpy(out, a, 4 * width);
      continue;
    }
    const std::uint32_t* b = scaledRows_.data() + static_cast<std::size_t>(r.second) * width;
    for (std::size_t x = 0; x < width; ++x) out[x] = Blend(a[x], b[x], r.weight);
  }
}

}  // namespace host
