// Laying out the contact sheet, its labels, and writing it as a PNG.
#include "assetgen/contact_sheet.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "assetgen/pictures.h"
#include "png/png_writer.h"

namespace assetgen {
namespace {

constexpr int kColumns = 3;
constexpr int kCellW = 330, kCellH = 272, kLabelH = 12;

struct Rgb8 {
  std::uint8_t r, g, b;
};

class Canvas {
 public:
  Canvas(int w, int h) : w_(w), h_(h), px_(std::size_t(w) * h, Rgb8{24, 24, 28}) {}
  void Put(int x, int y, Rgb8 c) {
    if (x >= 0 && y >= 0 && x < w_ && y < h_) px_[std::size_t(y) * w_ + x] = c;
  }
  int Width() const { return w_; }
  int Height() const { return h_; }
  const Rgb8* Row(int y) const { return &px_[std::size_t(y) * w_]; }

 private:
  int w_, h_;
  std::vector<Rgb8> px_;
};

// DAC 0..63 to 0..255 the way a VGA's 6-bit converter spans its range.
std::uint8_t Expand(int v) { return static_cast<std::uint8_t>((v * 255 + 31) / 63); }

void DrawLabel(Canvas& c, const std::string& text, int x, int y) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto* glyph = SmallGlyph(text[i]);
    if (glyph == nullptr) continue;
    for (int gy = 0; gy < 8; ++gy)
      for (int gx = 0; gx < 5; ++gx)
        if ((*glyph)[gy][gx] == '#') c.Put(x + static_cast<int>(i) * 6 + gx, y + gy, {220, 220, 230});
  }
}

void WritePng(const std::string& path, const Canvas& c) {
  std::vector<std::uint8_t> rgb;
  rgb.reserve(std::size_t(c.Width()) * c.Height() * 3);
  for (int y = 0; y < c.Height(); ++y) {
    const Rgb8* row = c.Row(y);
    for (int x = 0; x < c.Width(); ++x) rgb.insert(rgb.end(), {row[x].r, row[x].g, row[x].b});
  }
  std::string error;
  if (!png::WriteRgb(path, c.Width(), c.Height(), rgb, error)) throw std::runtime_error(error);
}

}  // namespace

void WriteContactSheet(const std::string& path, const std::vector<SheetEntry>& entries) {
  const int rows = (static_cast<int>(entries.size()) + kColumns - 1) / kColumns;
  Canvas canvas(kColumns * kCellW, rows * kCellH);
  for (std::size_t k = 0; k < entries.size(); ++k) {
    const SheetEntry& e = entries[k];
    const int ox = static_cast<int>(k % kColumns) * kCellW + 5, oy = static_cast<int>(k / kColumns) * kCellH + 2;
    DrawLabel(canvas, e.label, ox, oy);
    for (int y = 0; y < e.image.height; ++y)
      for (int x = 0; x < e.image.width; ++x) {
        const Dac d = e.palette.Get(e.image.At(x, y));
        canvas.Put(ox + x, oy + kLabelH + y, {Expand(d.r), Expand(d.g), Expand(d.b)});
      }
  }
  WritePng(path, canvas);
}

}  // namespace assetgen
