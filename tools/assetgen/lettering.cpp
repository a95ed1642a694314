// The stroke alphabet of the logo lettering and its tube shading.
#include "assetgen/lettering.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <vector>

namespace assetgen {
namespace {

constexpr double kPi = 3.14159265358979323846;

// A stroke: a line from (a, b) to (c, d), or an elliptic arc around (a, b) with radii
// (c, d) from angle e to angle f in degrees (0 = right, 90 = down; f < e runs backwards).
struct Stroke {
  bool arc;
  double a, b, c, d, e, f;
};
constexpr Stroke L(double x0, double y0, double x1, double y1) { return {false, x0, y0, x1, y1, 0, 0}; }
constexpr Stroke A(double cx, double cy, double rx, double ry, double from, double to) {
  return {true, cx, cy, rx, ry, from, to};
}

struct Glyph {
  char code;
  double width;
  std::vector<Stroke> strokes;
};

// The capitals, drawn on a 10-unit cap height (y down). Widths are the stroke extents.
const std::vector<Glyph>& Glyphs() {
  static const std::vector<Glyph> glyphs = {
      // clang-format off
      {'A', 7, {L(0, 10, 3.5, 0), L(3.5, 0, 7, 10), L(1.5, 6.4, 5.5, 6.4)}},
      {'B', 6, {L(0, 0, 0, 10), L(0, 0, 3.4, 0), A(3.4, 2.4, 2.4, 2.4, -90, 90), L(0, 4.8, 3.6, 4.8),
                A(3.6, 7.4, 2.6, 2.6, -90, 90), L(0, 10, 3.6, 10)}},
      {'C', 6.5, {A(3.6, 5, 3.6, 5, 40, 320)}},
      {'D', 6.5, {L(0, 0, 0, 10), L(0, 0, 2.5, 0), L(0, 10, 2.5, 10), A(2.5, 5, 4, 5, -90, 90)}},
      {'E', 5.5, {L(0, 0, 0, 10), L(0, 0, 5.5, 0), L(0, 4.9, 4.4, 4.9), L(0, 10, 5.5, 10)}},
      {'F', 5.5, {L(0, 0, 0, 10), L(0, 0, 5.5, 0), L(0, 4.9, 4.4, 4.9)}},
      {'G', 7, {A(3.6, 5, 3.6, 5, 0, 320), L(4, 5, 7.2, 5)}},
      {'H', 6, {L(0, 0, 0, 10), L(6, 0, 6, 10), L(0, 5, 6, 5)}},
      {'I', 0, {L(0, 0, 0, 10)}},
      {'J', 5, {L(5, 0, 5, 7), A(2.5, 7, 2.5, 3, 0, 180)}},
      {'K', 6, {L(0, 0, 0, 10), L(6, 0, 0, 6.2), L(2.2, 4.4, 6, 10)}},
      {'L', 5.5, {L(0, 0, 0, 10), L(0, 10, 5.5, 10)}},
      {'M', 8, {L(0, 10, 0, 0), L(0, 0, 4, 7), L(4, 7, 8, 0), L(8, 0, 8, 10)}},
      {'N', 6, {L(0, 10, 0, 0), L(0, 0, 6, 10), L(6, 10, 6, 0)}},
      {'O', 7.4, {A(3.7, 5, 3.7, 5, 0, 360)}},
      {'P', 6, {L(0, 0, 0, 10), L(0, 0, 3.3, 0), A(3.3, 2.8, 2.7, 2.8, -90, 90), L(0, 5.6, 3.3, 5.6)}},
      {'Q', 7.4, {A(3.7, 5, 3.7, 5, 0, 360), L(4.4, 7, 7.4, 10.4)}},
      {'R', 6, {L(0, 0, 0, 10), L(0, 0, 3.3, 0), A(3.3, 2.8, 2.7, 2.8, -90, 90), L(0, 5.6, 3.3, 5.6),
                L(3.2, 5.6, 6, 10)}},
      {'S', 6, {A(3, 2.55, 3, 2.55, -25, -270), A(3, 7.45, 3, 2.55, -90, 155)}},
      {'T', 6.4, {L(0, 0, 6.4, 0), L(3.2, 0, 3.2, 10)}},
      {'U', 6, {L(0, 0, 0, 6.6), A(3, 6.6, 3, 3.4, 180, 0), L(6, 6.6, 6, 0)}},
      {'V', 6.6, {L(0, 0, 3.3, 10), L(3.3, 10, 6.6, 0)}},
      {'W', 9, {L(0, 0, 2.2, 10), L(2.2, 10, 4.5, 2.5), L(4.5, 2.5, 6.8, 10), L(6.8, 10, 9, 0)}},
      {'X', 6.4, {L(0, 0, 6.4, 10), L(6.4, 0, 0, 10)}},
      {'Y', 6.4, {L(0, 0, 3.2, 5.2), L(6.4, 0, 3.2, 5.2), L(3.2, 5.2, 3.2, 10)}},
      {'Z', 6, {L(0, 0, 6, 0), L(6, 0, 0, 10), L(0, 10, 6, 10)}},
      {'!', 0, {L(0, 0, 0, 6.4), L(0, 9.8, 0, 10)}},
      {'.', 0, {L(0, 9.8, 0, 10)}},
      {'\'', 0, {L(0, 0, 0, 2.6)}},
      {'-', 4, {L(0, 5.4, 4, 5.4)}},
      // clang-format on
  };
  return glyphs;
}

const Glyph* Find(char c) {
  const char up = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const Glyph& g : Glyphs())
    if (g.code == up) return &g;
  return nullptr;
}

constexpr double kSpaceWidth = 3.5;

// Units from the start of one letter to the start of the next.
double Advance(char c, const TextLayout& layout) {
  const Glyph* g = Find(c);
  if (g == nullptr) return kSpaceWidth + layout.spacing;
  return g->width + 2 * layout.weight + layout.spacing;
}

struct Segment {
  double ax, ay, bx, by;
};

// Every stroke of the text as pixel-space segments (arcs cut into short pieces).
std::vector<Segment> Segments(std::string_view text, const TextLayout& layout) {
  std::vector<Segment> out;
  double pen = layout.weight;  // the first stroke's left edge sits at layout.x
  auto place = [&](double ux, double uy, double& px, double& py) {
    px = layout.x + (pen + ux + layout.slant * (10 - uy)) * layout.scaleX;
    py = layout.y + uy * layout.scaleY;
  };
  for (char c : text) {
    if (const Glyph* g = Find(c)) {
      for (const Stroke& s : g->strokes) {
        std::vector<std::pair<double, double>> pts;
        if (!s.arc) {
          pts = {{s.a, s.b}, {s.c, s.d}};
        } else {
          const int pieces = std::max(4, static_cast<int>(std::abs(s.f - s.e) / 8));
          for (int i = 0; i <= pieces; ++i) {
            const double t = (s.e + (s.f - s.e) * i / pieces) * kPi / 180;
            pts.emplace_back(s.a + s.c * std::cos(t), s.b + s.d * std::sin(t));
          }
        }
        for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
          Segment seg{};
          place(pts[i].first, pts[i].second, seg.ax, seg.ay);
          place(pts[i + 1].first, pts[i + 1].second, seg.bx, seg.by);
          out.push_back(seg);
        }
      }
    }
    pen += Advance(c, layout);
  }
  return out;
}

// Nearest point of any segment to (px, py), as the offset from it and the distance, with
// the segments' coordinates divided by the scale so that distances are in units.
struct Nearest {
  double distance = std::numeric_limits<double>::max();
  double ex = 0, ey = 0;  // (pixel - nearest point), in units
};

Nearest NearestStroke(const std::vector<Segment>& segs, double px, double py, const TextLayout& layout) {
  Nearest best;
  const double sx = layout.scaleX, sy = layout.scaleY;
  for (const Segment& s : segs) {
    const double ax = s.ax / sx, ay = s.ay / sy, bx = s.bx / sx, by = s.by / sy;
    const double ux = px / sx, uy = py / sy;
    const double dx = bx - ax, dy = by - ay;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((ux - ax) * dx + (uy - ay) * dy) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = ux - (ax + t * dx), ey = uy - (ay + t * dy);
    const double d = std::sqrt(ex * ex + ey * ey);
    if (d < best.distance) best = {d, ex, ey};
  }
  return best;
}

// The tube's colour at a pixel: (ex, ey) is the offset from the stroke's centre line in
// units of the stroke radius (length below 1 inside the tube); `height` is the pixel's
// position in the cap height, 0 at the top and 1 at the bottom.
int TubeColour(const LetterStyle& style, double ex, double ey, double height, int x, int y) {
  const double nx = ex, ny = ey;
  const double nz = std::sqrt(std::max(0.0, 1 - nx * nx - ny * ny));
  // Reflection of the view ray (0, 0, 1) about the normal; ry > 0 looks at the ground.
  const double rx = 2 * nz * nx, ry = 2 * nz * ny, rz = 2 * nz * nz - 1;
  // The key light comes from the upper left, in front.
  const double lx = -0.45, ly = -0.6, lz = 0.66;
  const double glint = std::pow(std::max(0.0, rx * lx + ry * ly + rz * lz), 24.0);
  if (glint > 0.6) return logo::kWhite;
  switch (style.fill) {
    case LetterFill::kChrome: {
      // Above the horizon the sky darkens towards it; below, the ground brightens away.
      const double c = Clamp01(0.5 + 0.42 * ry + 0.55 * (height - 0.45));
      return Dither(logo::kChrome, c, x, y);
    }
    case LetterFill::kNeon: {
      const double core = Clamp01(nz * nz * 1.1);
      return Dither(style.ramp, 0.25 + 0.75 * core, x, y);
    }
    case LetterFill::kGold: {
      const double lit = Clamp01(0.25 + 0.55 * std::max(0.0, -0.45 * nx - 0.6 * ny + 0.66 * nz) + 0.25 * (1 - height));
      return Dither(style.ramp, lit, x, y);
    }
  }
  return logo::kWhite;
}

}  // namespace

double TextWidth(std::string_view text, const TextLayout& layout) {
  double units = 0;
  for (char c : text) units += Advance(c, layout);
  units -= layout.spacing;  // no gap after the last letter
  return (units + layout.slant * 10) * layout.scaleX;
}

TextLayout FitText(std::string_view text, double x, double y, double width, double height, double weight, double slant,
                   double spacing) {
  TextLayout layout;
  layout.weight = weight;
  layout.spacing = spacing;
  layout.slant = slant;
  // Cap height plus the stroke's reach above and below it.
  layout.scaleY = height / (10 + 2 * weight);
  layout.scaleX = layout.scaleY;
  const double natural = TextWidth(text, layout);
  if (natural > width) layout.scaleX *= width / natural;
  layout.x = x;
  layout.y = y + weight * layout.scaleY;
  return layout;
}

void DrawLettering(IndexImage& image, std::string_view text, const TextLayout& layout, const LetterStyle& style) {
  const std::vector<Segment> segs = Segments(text, layout);
  if (segs.empty()) return;
  double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
  for (const Segment& s : segs) {
    minX = std::min({minX, s.ax, s.bx});
    maxX = std::max({maxX, s.ax, s.bx});
    minY = std::min({minY, s.ay, s.by});
    maxY = std::max({maxY, s.ay, s.by});
  }
  const double reach = layout.weight * std::max(std::abs(layout.scaleX), std::abs(layout.scaleY)) + style.outline +
                       style.glow + 2 + std::max(std::abs(style.shadowX), std::abs(style.shadowY));
  const int x0 = std::max(0, static_cast<int>(minX - reach)),
            x1 = std::min(image.width - 1, static_cast<int>(maxX + reach));
  const int y0 = std::max(0, static_cast<int>(minY - reach)),
            y1 = std::min(image.height - 1, static_cast<int>(maxY + reach));
  const double pixelUnit = 1.0 / std::min(std::abs(layout.scaleX), std::abs(layout.scaleY));  // a pixel, in units
  const double capTop = std::min(layout.y, layout.y + 10 * layout.scaleY);
  const double capHeight = 10 * std::abs(layout.scaleY);
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      const Nearest n = NearestStroke(segs, x + 0.5, y + 0.5, layout);
      const double overTube = (n.distance - layout.weight) / pixelUnit;  // pixels outside the tube
      if (overTube < 0) {
        const double h = Clamp01((y + 0.5 - capTop) / capHeight);
        image.At(x, y) =
            static_cast<std::uint8_t>(TubeColour(style, n.ex / layout.weight, n.ey / layout.weight, h, x, y));
      } else if (overTube < style.outline) {
        image.At(x, y) = static_cast<std::uint8_t>(logo::kOutline.first + 1);
      } else if (overTube < style.outline + style.glow) {
        const double t = 1 - (overTube - style.outline) / style.glow;
        if (image.At(x, y) == 0)
          image.At(x, y) = static_cast<std::uint8_t>(Dither(logo::kOutline, 0.15 + 0.75 * t * t, x, y));
      } else if (style.shadowX != 0 || style.shadowY != 0) {
        const Nearest s = NearestStroke(segs, x + 0.5 - style.shadowX, y + 0.5 - style.shadowY, layout);
        if ((s.distance - layout.weight) / pixelUnit < style.outline && image.At(x, y) == 0)
          image.At(x, y) = static_cast<std::uint8_t>(logo::kOutline.first);
      }
    }
  }
}

}  // namespace assetgen
