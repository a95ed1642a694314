// Host keys as set-1 bytes.
#include <gtest/gtest.h>

#include <vector>

#include <SDL_keyboard.h>

#include "host/keymap.h"

namespace host {
namespace {

std::vector<int> Bytes(SDL_Scancode key, bool press) {
  const auto code = ToSet1(key);
  if (!code) return {};
  std::uint8_t out[2];
  const int n = Set1Bytes(*code, press, out);
  return std::vector<int>(out, out + n);
}

TEST(Keymap, PressAndReleaseBytes) {
  struct Case {
    SDL_Scancode key;
    std::vector<int> press, release;
  };
  const Case cases[] = {
      {SDL_SCANCODE_ESCAPE, {0x01}, {0x81}},
      {SDL_SCANCODE_A, {0x1E}, {0x9E}},
      {SDL_SCANCODE_Z, {0x2C}, {0xAC}},
      {SDL_SCANCODE_1, {0x02}, {0x82}},
      {SDL_SCANCODE_0, {0x0B}, {0x8B}},
      {SDL_SCANCODE_SPACE, {0x39}, {0xB9}},
      {SDL_SCANCODE_RETURN, {0x1C}, {0x9C}},
      {SDL_SCANCODE_UP, {0xE0, 0x48}, {0xE0, 0xC8}},
      {SDL_SCANCODE_DOWN, {0xE0, 0x50}, {0xE0, 0xD0}},
      {SDL_SCANCODE_LEFT, {0xE0, 0x4B}, {0xE0, 0xCB}},
      {SDL_SCANCODE_RIGHT, {0xE0, 0x4D}, {0xE0, 0xCD}},
      {SDL_SCANCODE_KP_8, {0x48}, {0xC8}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Bytes(c.key, true), c.press) << SDL_GetScancodeName(c.key);
    EXPECT_EQ(Bytes(c.key, false), c.release) << SDL_GetScancodeName(c.key);
  }
}

TEST(Keymap, KeysThePcDoesNotHave) {
  EXPECT_FALSE(ToSet1(SDL_SCANCODE_F11).has_value()) << "F11 belongs to the host's fullscreen toggle";
  EXPECT_FALSE(ToSet1(SDL_SCANCODE_AUDIOPLAY).has_value());
  EXPECT_FALSE(Set1FromDomCode("F11").has_value());
  EXPECT_FALSE(Set1FromDomCode("MediaPlayPause").has_value());
  EXPECT_FALSE(Set1FromDomCode("").has_value());
}

// The browser names the same positions as SDL: a key pressed in the page sends what the
// window would send.
TEST(Keymap, BrowserKeysAreTheWindowsKeys) {
  struct Case {
    const char* dom;
    SDL_Scancode sdl;
  };
  const Case cases[] = {
      {"Escape", SDL_SCANCODE_ESCAPE},     {"KeyA", SDL_SCANCODE_A},           {"Digit0", SDL_SCANCODE_0},
      {"Space", SDL_SCANCODE_SPACE},       {"Enter", SDL_SCANCODE_RETURN},     {"ArrowLeft", SDL_SCANCODE_LEFT},
      {"ArrowDown", SDL_SCANCODE_DOWN},    {"Numpad8", SDL_SCANCODE_KP_8},     {"NumpadEnter", SDL_SCANCODE_KP_ENTER},
      {"ShiftRight", SDL_SCANCODE_RSHIFT}, {"Quote", SDL_SCANCODE_APOSTROPHE}, {"Backquote", SDL_SCANCODE_GRAVE},
      {"AltRight", SDL_SCANCODE_RALT},     {"F12", SDL_SCANCODE_F12},
  };
  for (const Case& c : cases) {
    const auto fromDom = Set1FromDomCode(c.dom);
    const auto fromSdl = ToSet1(c.sdl);
    ASSERT_TRUE(fromDom.has_value()) << c.dom;
    ASSERT_TRUE(fromSdl.has_value()) << c.dom;
    EXPECT_EQ(fromDom->code, fromSdl->code) << c.dom;
    EXPECT_EQ(fromDom->extended, fromSdl->extended) << c.dom;
  }
}

}  // namespace
}  // namespace host
