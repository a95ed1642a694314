// "code.sci": a screen of program text in a 5 x 7 monospace hand on 6 x 8 cells, with
// keywords in colour 42 (held black by the show and flashed white on accents), comments
// dim, numbers amber, punctuation violet, on a dark background. It scrolls under scene 8's
// torus.
#include <cctype>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "assetgen/pictures.h"

namespace assetgen {
namespace {

constexpr int kW = 320, kH = 200;
constexpr int kCellW = 6, kCellH = 8;

// Each glyph: 8 rows of 5 columns, baseline under row 6, row 7 for descenders.
const std::map<char, std::vector<std::string_view>>& SmallFont() {
  static const std::map<char, std::vector<std::string_view>> font = {
      {'a', {".....", ".....", ".###.", "....#", ".####", "#...#", ".####", "....."}},
      {'b', {"#....", "#....", "####.", "#...#", "#...#", "#...#", "####.", "....."}},
      {'c', {".....", ".....", ".###.", "#....", "#....", "#....", ".###.", "....."}},
      {'d', {"....#", "....#", ".####", "#...#", "#...#", "#...#", ".####", "....."}},
      {'e', {".....", ".....", ".###.", "#...#", "#####", "#....", ".###.", "....."}},
      {'f', {"..##.", ".#...", "####.", ".#...", ".#...", ".#...", ".#...", "....."}},
      {'g', {".....", ".....", ".####", "#...#", "#...#", ".####", "....#", ".###."}},
      {'h', {"#....", "#....", "####.", "#...#", "#...#", "#...#", "#...#", "....."}},
      {'i', {"..#..", ".....", ".##..", "..#..", "..#..", "..#..", ".###.", "....."}},
      {'j', {"...#.", ".....", "..##.", "...#.", "...#.", "...#.", "#..#.", ".##.."}},
      {'k', {"#....", "#....", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "....."}},
      {'l', {".##..", "..#..", "..#..", "..#..", "..#..", "..#..", ".###.", "....."}},
      {'m', {".....", ".....", "##.#.", "#.#.#", "#.#.#", "#.#.#", "#.#.#", "....."}},
      {'n', {".....", ".....", "####.", "#...#", "#...#", "#...#", "#...#", "....."}},
      {'o', {".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###.", "....."}},
      {'p', {".....", ".....", "####.", "#...#", "#...#", "####.", "#....", "#...."}},
      {'q', {".....", ".....", ".####", "#...#", "#...#", ".####", "....#", "....#"}},
      {'r', {".....", ".....", "#.##.", "##..#", "#....", "#....", "#....", "....."}},
      {'s', {".....", ".....", ".####", "#....", ".###.", "....#", "####.", "....."}},
      {'t', {".#...", ".#...", "####.", ".#...", ".#...", ".#..#", "..##.", "....."}},
      {'u', {".....", ".....", "#...#", "#...#", "#...#", "#..##", ".##.#", "....."}},
      {'v', {".....", ".....", "#...#", "#...#", "#...#", ".#.#.", "..#..", "....."}},
      {'w', {".....", ".....", "#...#", "#...#", "#.#.#", "#.#.#", ".#.#.", "....."}},
      {'x', {".....", ".....", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "....."}},
      {'y', {".....", ".....", "#...#", "#...#", "#...#", ".####", "....#", ".###."}},
      {'z', {".....", ".....", "#####", "...#.", "..#..", ".#...", "#####", "....."}},
      {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###.", "....."}},
      {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###.", "....."}},
      {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####", "....."}},
      {'3', {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###.", "....."}},
      {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#.", "....."}},
      {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###.", "....."}},
      {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###.", "....."}},
      {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#...", "....."}},
      {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###.", "....."}},
      {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##..", "....."}},
      {'(', {"...#.", "..#..", ".#...", ".#...", ".#...", "..#..", "...#.", "....."}},
      {')', {".#...", "..#..", "...#.", "...#.", "...#.", "..#..", ".#...", "....."}},
      {'{', {"...##", "..#..", "..#..", ".#...", "..#..", "..#..", "...##", "....."}},
      {'}', {"##...", "..#..", "..#..", "...#.", "..#..", "..#..", "##...", "....."}},
      {'[', {".###.", ".#...", ".#...", ".#...", ".#...", ".#...", ".###.", "....."}},
      {']', {".###.", "...#.", "...#.", "...#.", "...#.", "...#.", ".###.", "....."}},
      {';', {".....", ".##..", ".##..", ".....", ".##..", "..#..", ".#...", "....."}},
      {',', {".....", ".....", ".....", ".....", ".##..", "..#..", ".#...", "....."}},
      {'.', {".....", ".....", ".....", ".....", ".....", ".##..", ".##..", "....."}},
      {'=', {".....", ".....", "#####", ".....", "#####", ".....", ".....", "....."}},
      {'+', {".....", "..#..", "..#..", "#####", "..#..", "..#..", ".....", "....."}},
      {'-', {".....", ".....", ".....", "#####", ".....", ".....", ".....", "....."}},
      {'*', {".....", "..#..", "#.#.#", ".###.", "#.#.#", "..#..", ".....", "....."}},
      {'/', {"....#", "...#.", "...#.", "..#..", ".#...", ".#...", "#....", "....."}},
      {'<', {"...#.", "..#..", ".#...", "#....", ".#...", "..#..", "...#.", "....."}},
      {'>', {".#...", "..#..", "...#.", "....#", "...#.", "..#..", ".#...", "....."}},
      {'&', {".##..", "#..#.", "#.#..", ".#...", "#.#.#", "#..#.", ".##.#", "....."}},
      {'|', {"..#..", "..#..", "..#..", "..#..", "..#..", "..#..", "..#..", "....."}},
      {'"', {".#.#.", ".#.#.", ".#.#.", ".....", ".....", ".....", ".....", "....."}},
      {'#', {".#.#.", ".#.#.", "#####", ".#.#.", "#####", ".#.#.", ".#.#.", "....."}},
      {'_', {".....", ".....", ".....", ".....", ".....", ".....", ".....", "#####"}},
      {'\'', {"..#..", "..#..", ".#...", ".....", ".....", ".....", ".....", "....."}},
      {'!', {"..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#..", "....."}},
      {':', {".....", ".##..", ".##..", ".....", ".##..", ".##..", ".....", "....."}},
      {'%', {"##...", "##..#", "...#.", "..#..", ".#...", "#..##", "...##", "....."}},
      {'^', {"..#..", ".#.#.", "#...#", ".....", ".....", ".....", ".....", "....."}},
      {'?', {".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#..", "....."}},
  };
  return font;
}

// The listing: the warp scene's own tables and loop. 24 lines of at most 49 characters.
const std::vector<std::string_view>& Listing() {
  static const std::vector<std::string_view> lines = {
      "/* the warp: one table per axis maps each",
      "   pixel to a texel; the music shifts both */",
      "#include <math.h>",
      "",
      "static unsigned char u_of[64000], v_of[64000];",
      "",
      "void make_tables(void)",
      "{",
      "  int x, y, k = 0;",
      "  for (y = 0; y < 200; y++)",
      "    for (x = 0; x < 320; x++, k++) {",
      "      double dx = x - 160.0, dy = y - 100.0;",
      "      double r = sqrt(dx * dx + dy * dy);",
      "      u_of[k] = (int)(atan2(dy, dx) * 40.74);",
      "      v_of[k] = (int)(2048.0 / (r + 8.0));",
      "    }",
      "}",
      "",
      "void warp(unsigned char *tex, int du, int dv)",
      "{",
      "  unsigned k;",
      "  for (k = 0; k < 64000; k++)",
      "    screen[k] = tex[((v_of[k] + dv) & 255) << 8",
      "                    | ((u_of[k] + du) & 255)];",
  };
  return lines;
}

bool IsKeyword(std::string_view word) {
  for (std::string_view k : {"static", "unsigned", "char", "void", "int", "for", "double", "return", "if", "while"})
    if (word == k) return true;
  return false;
}

// The colour of every character of a line, by a small C tokenizer. `inComment` carries a
// block comment over to the next line.
std::vector<int> Colours(std::string_view line, bool& inComment) {
  std::vector<int> out(line.size(), code::kText.Index(0.75));
  std::size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (inComment) {
      out[i] = code::kComment.Index(0.8);
      if (line.substr(i, 2) == "*/") {
        out[i + 1] = out[i];
        i += 2;
        inComment = false;
      } else {
        ++i;
      }
    } else if (line.substr(i, 2) == "/*") {
      inComment = true;
    } else if (c == '#') {
      // The preprocessor line, all of it, in the string colour.
      for (std::size_t k = i; k < line.size(); ++k) out[k] = code::kString.Index(0.8);
      break;
    } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      std::size_t j = i;
      while (j < line.size() && (std::isalnum(static_cast<unsigned char>(line[j])) || line[j] == '_')) ++j;
      const int colour = IsKeyword(line.substr(i, j - i)) ? code::kKeyword : code::kText.Index(0.75);
      for (std::size_t k = i; k < j; ++k) out[k] = colour;
      i = j;
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      std::size_t j = i;
      while (j < line.size() && (std::isdigit(static_cast<unsigned char>(line[j])) || line[j] == '.')) ++j;
      for (std::size_t k = i; k < j; ++k) out[k] = code::kNumber.Index(0.85);
      i = j;
    } else {
      if (c != ' ') out[i] = code::kPunctuation.Index(1.0);
      ++i;
    }
  }
  return out;
}

void DrawChar(IndexImage& img, char c, int col, int row, int colour) {
  const auto* glyph = SmallGlyph(c);
  if (glyph == nullptr) return;
  for (int y = 0; y < kCellH; ++y)
    for (int x = 0; x < 5; ++x)
      if ((*glyph)[y][x] == '#') img.Put(col * kCellW + x, row * kCellH + y, colour);
}

void DrawString(IndexImage& img, std::string_view text, int col, int row, int colour) {
  for (std::size_t i = 0; i < text.size(); ++i) DrawChar(img, text[i], col + static_cast<int>(i), row, colour);
}

}  // namespace

const std::vector<std::string_view>* SmallGlyph(char c) {
  const auto& font = SmallFont();
  const auto it = font.find(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  return it == font.end() ? nullptr : &it->second;
}

IndexImage MakeCodeListing() {
  IndexImage img(kW, kH, code::kBackground);
  // The header bar: a violet band with the file's name, and a darker gutter for line numbers.
  for (int y = 0; y < kCellH; ++y)
    for (int x = 0; x < kW; ++x) img.At(x, y) = static_cast<std::uint8_t>(code::kBar.Index(0.25 - 0.02 * y));
  DrawString(img, "zorbeline - warp.c", 1, 0, code::kBar.last);
  DrawString(img, "24 lines", 44, 0, code::kBar.Index(0.7));
  for (int y = kCellH; y < kH; ++y)
    for (int x = 0; x < 4 * kCellW - 3; ++x) img.At(x, y) = static_cast<std::uint8_t>(code::kGutter.first);
  bool inComment = false;
  int row = 1;
  for (std::string_view line : Listing()) {
    char number[12];
    std::snprintf(number, sizeof number, "%3d", row);
    DrawString(img, number, 0, row, code::kGutter.last);
    const std::vector<int> colours = Colours(line, inComment);
    for (std::size_t i = 0; i < line.size(); ++i) DrawChar(img, line[i], 4 + static_cast<int>(i), row, colours[i]);
    ++row;
  }
  // A block cursor after the last character of the listing.
  const int cursorCol = 4 + static_cast<int>(Listing().back().size()) + 1;
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 5; ++x) img.Put(cursorCol * kCellW + x, (row - 1) * kCellH + y, code::kBar.last);
  return img;
}

}  // namespace assetgen
