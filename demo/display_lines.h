// The show's text: 39 lines of at most 21 lower-case letters and spaces, each a length byte
// and 21 character bytes (zero past the length). Scene 5 flashes entries 0 to 15 at random,
// scene 6 alternates the title pair 17 and 18, scene 7 lets 19 to 38 fall down the page as
// one text; entry 16 is never shown.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace demo {

constexpr std::size_t kDisplayLineChars = 21;

struct DisplayLine {
  std::uint8_t length = 0;
  std::array<char, kDisplayLineChars> chars{};

  constexpr std::string_view Text() const { return {chars.data(), length}; }
};
static_assert(sizeof(DisplayLine) == 22, "a display line is a length byte and 21 characters");

namespace detail {

// Builds one entry; a text that is too long or holds anything but a-z and spaces stops the
// build, since the font and the centring rely on both.
consteval DisplayLine MakeDisplayLine(std::string_view text) {
  if (text.size() > kDisplayLineChars) throw "display line longer than 21 characters";
  DisplayLine line;
  line.length = static_cast<std::uint8_t>(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != ' ' && (c < 'a' || c > 'z')) throw "display lines hold a-z and spaces only";
    line.chars[i] = c;
  }
  return line;
}

}  // namespace detail

constexpr std::size_t kDisplayLineCount = 39;
constexpr std::size_t kFirstFlashLine = 0;  // scene 5 draws Random(16) from here
constexpr std::size_t kFlashLineCount = 16;
constexpr std::size_t kHiddenLine = 16;     // shown by no scene
constexpr std::size_t kTitleLeadLine = 17;  // scene 6: 17 + Random(2)
constexpr std::size_t kTitleLine = 18;
constexpr std::size_t kFirstStoryLine = 19;  // scene 7: 19 + TickSeconds
constexpr std::size_t kStoryLineCount = 20;

inline constexpr std::array<DisplayLine, kDisplayLineCount> DisplayLines = {
    // 0-15: the words that flash on the rhythm section, one at random per draw.
    detail::MakeDisplayLine("feel the beat"),
    detail::MakeDisplayLine("night city"),
    detail::MakeDisplayLine("turn it up"),
    detail::MakeDisplayLine("pure vga"),
    detail::MakeDisplayLine("eight bits a pixel"),
    detail::MakeDisplayLine("in sync"),
    detail::MakeDisplayLine("move"),
    detail::MakeDisplayLine("real mode"),
    detail::MakeDisplayLine("wavetable dreams"),
    detail::MakeDisplayLine("seventy hertz"),
    detail::MakeDisplayLine("no page flipping"),
    detail::MakeDisplayLine("fourteen voices"),
    detail::MakeDisplayLine("louder"),
    detail::MakeDisplayLine("keep it moving"),
    detail::MakeDisplayLine("one more time"),
    detail::MakeDisplayLine("dance"),
    // 16: in the table, on no screen.
    detail::MakeDisplayLine("nobody reads this"),
    // 17-18: the title pair; the lead-in and the name flicker in turn.
    detail::MakeDisplayLine("welcome to"),
    detail::MakeDisplayLine("zorbeline"),
    // 19-38: one text, a line a second, blurring away as the next one falls.
    detail::MakeDisplayLine("it is late and the"),
    detail::MakeDisplayLine("city hums below us"),
    detail::MakeDisplayLine("a cursor blinks on a"),
    detail::MakeDisplayLine("screen of blue light"),
    detail::MakeDisplayLine("someone types a line"),
    detail::MakeDisplayLine("and then another one"),
    detail::MakeDisplayLine("until the old machine"),
    detail::MakeDisplayLine("begins to sing back"),
    detail::MakeDisplayLine("fourteen voices wake"),
    detail::MakeDisplayLine("on a card of its own"),
    detail::MakeDisplayLine("the colours count to"),
    detail::MakeDisplayLine("two hundred and fifty"),
    detail::MakeDisplayLine("six and not one more"),
    detail::MakeDisplayLine("every frame a promise"),
    detail::MakeDisplayLine("kept seventy times"),
    detail::MakeDisplayLine("a second in the dark"),
    detail::MakeDisplayLine("so stay a while"),
    detail::MakeDisplayLine("the night is young"),
    detail::MakeDisplayLine("and the music is not"),
    // The last line stays on the page once the text has run out (see scene 7).
    detail::MakeDisplayLine("over yet"),
};

// The x at which an entry of this many characters is centred: each glyph is 15 pixels wide,
// and no entry is wider than 315, so the result is 2 or more.
constexpr std::int16_t CentredX(std::uint8_t length) { return static_cast<std::int16_t>((320 - length * 15) / 2); }

// Scene 7 draws entry 19 + TickSeconds on text row TickSeconds mod 10 (y = 5, 23, ... 167,
// then from the top again over the blurred remains). The text has twenty lines, one a
// second; when the music runs longer, the last line stays where it fell, drawn sharp every
// frame while everything above it blurs away ("over yet" holds until the finale).
constexpr std::uint16_t StoryStep(std::uint16_t tickSeconds) {
  return tickSeconds < kStoryLineCount ? tickSeconds : static_cast<std::uint16_t>(kStoryLineCount - 1);
}
constexpr std::size_t StoryLineEntry(std::uint16_t tickSeconds) { return kFirstStoryLine + StoryStep(tickSeconds); }
constexpr std::int16_t StoryLineY(std::uint16_t tickSeconds) {
  return static_cast<std::int16_t>(StoryStep(tickSeconds) * 18 % 180 + 5);
}

}  // namespace demo
