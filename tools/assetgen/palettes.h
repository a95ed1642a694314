// The scene palettes and the colour-index ranges that the pictures of each scene are drawn
// in. One palette is live per scene, so every picture of a scene is indexed for it.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

#include "assetgen/bytes.h"

namespace assetgen {

// A DAC colour, each component 0..63.
struct Dac {
  int r = 0, g = 0, b = 0;
};

// 256 entries of red, green, blue, 0..63 each: the 768 bytes of a palette file.
struct Palette {
  std::array<std::uint8_t, 768> bytes{};

  void Set(int index, Dac c);
  Dac Get(int index) const;
  // Entries first..last take colours interpolated linearly through `stops`, spaced evenly.
  void Ramp(int first, int last, std::initializer_list<Dac> stops);
  Bytes File() const { return Bytes(bytes.begin(), bytes.end()); }
};

// An inclusive range of colour indices drawn as one ramp: Index(0) is `first`, Index(1)
// is `last`.
struct IndexRange {
  int first = 0, last = 0;
  int Count() const { return last - first + 1; }
  // The index for a shade 0..1, rounded; values outside are clamped.
  int Index(double shade) const;
};

// Scene 1 ("paletta.pal") and scene 3 ("vect4.pal") share 0..95, so the backdrop
// "kep.sci" reads the same under both.
namespace kep {
// The sky takes the lowest entries, darkest first, so noise halved towards 0 sinks through
// the night's darkest blues into black.
constexpr IndexRange kSky{1, 48};        // near-black navy at the top to the horizon glow
constexpr IndexRange kBuilding{49, 64};  // silhouettes, darkest first
constexpr IndexRange kWindow{65, 80};    // lit windows, dim amber to bright
constexpr IndexRange kStar{81, 95};      // stars, moon, cold light
}  // namespace kep

// Scene 1 only: the logo sheets, the title and the beat pictures.
namespace logo {
constexpr IndexRange kChrome{96, 143};    // chrome lettering: sky half, horizon, ground half
constexpr IndexRange kOutline{144, 167};  // outlines and shadows: deep violet to hot magenta
constexpr IndexRange kCyan{168, 199};
constexpr IndexRange kGold{200, 231};
constexpr IndexRange kHot{232, 254};  // magenta to white
constexpr int kWhite = 255;
}  // namespace logo

// Scene 3: the environment map's shading, ground half then sky half.
namespace env {
constexpr IndexRange kGround{96, 175};
constexpr IndexRange kSky{176, 255};
}  // namespace env

// Scene 8 ("pal1.pal"): the code listing and the torus texture. Entry 42 is the keyword
// colour, which the show holds black and turns white on accents; nothing else uses it.
namespace code {
constexpr int kBackground = 1;
constexpr IndexRange kGutter{2, 7};
constexpr IndexRange kComment{8, 15};
constexpr IndexRange kText{16, 23};
constexpr IndexRange kNumber{24, 31};
constexpr IndexRange kString{32, 39};
constexpr IndexRange kPunctuation{40, 41};
constexpr int kKeyword = 42;
constexpr IndexRange kBar{43, 63};  // the listing's header bar and cursor
constexpr IndexRange kTorusGround{64, 159};
constexpr IndexRange kTorusSky{160, 255};
}  // namespace code

// Scenes 5 to 7 ("pal2.pal"): one ramp from black, so blurred glyphs darken in their hue.
// Entry 255 is the flash colour; glyphs never use it.
namespace text {
constexpr IndexRange kRamp{0, 254};
constexpr int kOutline = 56;
}  // namespace text

// The warp texture's own palette ("hatter5.sci").
namespace tile {
constexpr IndexRange kBoard{1, 47};    // the board, dark to lit
constexpr IndexRange kTrace{48, 111};  // copper traces, cold to glowing
constexpr IndexRange kPad{112, 159};   // solder pads and vias, gold
constexpr IndexRange kChip{160, 207};  // chip bodies, dark grey-violet to highlight
constexpr IndexRange kGlow{208, 255};  // light along the traces: cyan to white
}  // namespace tile

struct ScenePalettes {
  Palette opening;  // "data1.pal": shown once, before the first frame
  Palette logos;    // "paletta.pal"
  Palette bump;     // "bump.pal"
  Palette object;   // "vect4.pal"
  Palette text;     // "pal2.pal"
  Palette code;     // "pal1.pal"
  Palette tile;     // the palette inside "hatter5.sci"
};

ScenePalettes MakeScenePalettes();

}  // namespace assetgen
