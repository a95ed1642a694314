// The MOD period table, the cell conversion table, and the two command sets of 15-sample
// modules.
#include "player/load/mod_convert.h"

namespace player {
namespace {

// The 48 periods of octaves 3 to 6, C first, and their notes 30h..6Bh. Octave 6 is octave 5
// halved and rounded down.
constexpr std::array<std::uint16_t, 48> kOctavePeriods = {
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,  // octave 3
    428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,  // octave 4
    214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113,  // octave 5
    107, 101, 95,  90,  85,  80,  75,  71,  67,  63,  60,  56,   // octave 6
};

constexpr std::uint8_t NoteOfIndex(unsigned index) {
  return static_cast<std::uint8_t>((3 + index / 12) << 4 | index % 12);
}

constexpr std::array<std::uint8_t, kNoteOfPeriodSize> BuildNoteOfPeriod() {
  std::array<std::uint8_t, kNoteOfPeriodSize> table{};
  for (std::size_t p = 0; p < table.size(); ++p) {
    std::uint8_t note = 0x70;  // below every period of the table: C-7
    // The periods fall with the index, so the first one not above p is the largest.
    for (unsigned i = 0; i < kOctavePeriods.size(); ++i) {
      if (kOctavePeriods[i] <= p) {
        note = NoteOfIndex(i);
        break;
      }
    }
    table[p] = note;
  }
  return table;
}

// Extended command E8y is set panning y x 17, EDy the note delay with the MOD rule bit.
PatternCell ConvertExtended(PatternCell cell, std::uint8_t x) {
  const std::uint8_t z = x >> 4;
  const std::uint8_t y = x & 0x0F;
  switch (z) {
    case 0x8:
      cell.Command = kCmdSetPanning;
      cell.Parameter = static_cast<std::uint8_t>(y * 17);
      break;
    case 0xD:
      cell.Command = kCmdNoteDelay;
      cell.Parameter = static_cast<std::uint8_t>(y + 0x80);
      break;
    default:
      cell.Command = static_cast<std::uint8_t>(0x10 + z);
      cell.Parameter = y;
      break;
  }
  return cell;
}

}  // namespace

const std::array<std::uint8_t, kNoteOfPeriodSize> NoteOfPeriod = BuildNoteOfPeriod();

std::uint8_t NoteOfModPeriod(std::uint16_t period) {
  if (period == 0) return kNoNote;
  int octaveShift = 0;
  while (period >= kNoteOfPeriodSize) {
    period >>= 1;
    octaveShift -= 0x10;
  }
  return static_cast<std::uint8_t>(octaveShift + NoteOfPeriod[period]);
}

std::uint8_t ModPanParameter(std::uint8_t x) {
  const unsigned p = x == 0xA4 ? 0x40u : x;
  const unsigned pan = p * 255 * 2 / 256;
  return pan > 0xFF ? 0 : static_cast<std::uint8_t>(pan);
}

PatternCell ConvertModCell(const std::uint8_t* b, bool fxxAsSpeed) {
  PatternCell cell;
  cell.Note = NoteOfModPeriod(static_cast<std::uint16_t>((b[0] & 0x0F) << 8 | b[1]));
  cell.Instrument = static_cast<std::uint8_t>((b[0] & 0xF0) + (b[2] >> 4) - 1);
  const std::uint8_t e = b[2] & 0x0F;
  const std::uint8_t x = b[3];
  switch (e) {
    case 0x0:  // arpeggio; without a parameter there is nothing to play
      if (x != 0) {
        cell.Command = kCmdArpeggio;
        cell.Parameter = x;
      }
      break;
    case 0x5:  // tone portamento + volume slide; without a slide, plain tone portamento
      cell.Command = x == 0 ? kCmdTonePortamento : kCmdTonePortamentoVolumeSlide;
      cell.Parameter = x;
      break;
    case 0x6:  // vibrato + volume slide; without a slide, plain vibrato
      cell.Command = x == 0 ? kCmdVibrato : kCmdVibratoVolumeSlide;
      cell.Parameter = x;
      break;
    case 0x8:
      cell.Command = kCmdSetPanning;
      cell.Parameter = ModPanParameter(x);
      break;
    case 0xC:  // set volume goes to the volume column
      cell.Volume = x > 0x40 ? 0x40 : x;
      break;
    case 0xD:  // pattern break: two decimal digits to a row number
      cell.Command = kCmdPatternBreak;
      cell.Parameter = static_cast<std::uint8_t>((x >> 4) * 10 + (x & 0x0F));
      break;
    case 0xE:
      cell = ConvertExtended(cell, x);
      break;
    case 0xF:
      cell.Command = x >= 0x20 && !fxxAsSpeed ? kCmdSetTempo : kCmdSetSpeed;
      cell.Parameter = x;
      break;
    default:  // 1, 2, 3, 4, 7, 9, A, B keep their number
      cell.Command = e;
      cell.Parameter = x;
      break;
  }
  return cell;
}

namespace {

constexpr std::uint8_t kBendUp = 0x0F;  // the low nibble of a first-set 2xy

bool FirstSetCommand(std::uint8_t e, std::uint8_t x) {
  switch (e) {
    case 0x0:
      return x == 0;
    case 0x1:
      return x != 0;
    case 0x2:
      return (x & kBendUp) == 0 || (x >> 4) == 0;
    default:
      return false;
  }
}

}  // namespace

SoundtrackerCommands SoundtrackerCommandsOf(std::span<const std::uint8_t> patterns, bool samplesWithinFirstLimits) {
  if (!samplesWithinFirstLimits) return SoundtrackerCommands::kLater;
  for (std::size_t at = 0; at + 4 <= patterns.size(); at += 4) {
    if (!FirstSetCommand(patterns[at + 2] & 0x0F, patterns[at + 3])) return SoundtrackerCommands::kLater;
  }
  return SoundtrackerCommands::kFirst;
}

bool SoundtrackerDBreaks(std::span<const std::uint8_t> pattern) {
  constexpr unsigned kMostBreaks = 2;
  unsigned ds = 0;
  for (std::size_t at = 0; at + 4 <= pattern.size(); at += 4) {
    if ((pattern[at + 2] & 0x0F) == 0xD) ++ds;
  }
  return ds <= kMostBreaks;
}

PatternCell ConvertSoundtrackerCell(const std::uint8_t* b, SoundtrackerCommands commands, bool dBreaks) {
  PatternCell cell = ConvertModCell(b, /*fxxAsSpeed=*/true);
  const std::uint8_t e = b[2] & 0x0F;
  const std::uint8_t x = b[3];
  const auto set = [&cell](std::uint8_t command, std::uint8_t parameter) {
    cell.Command = command;
    cell.Parameter = parameter;
  };
  if (commands == SoundtrackerCommands::kFirst) {
    cell.Volume = kNoVolume;
    if (e == 0x1 && x != 0) {
      set(kCmdArpeggio, x);
    } else if (e == 0x2 && (x & kBendUp) != 0) {
      set(kCmdPortamentoUp, x & kBendUp);
    } else if (e == 0x2 && x != 0) {
      set(kCmdPortamentoDown, x >> 4);
    } else {
      set(kCmdNone, 0);
    }
    return cell;
  }
  switch (e) {
    case 0xD:
      if (dBreaks) set(kCmdPatternBreak, 0);
      else set(kCmdVolumeSlide, x);
      break;
    case 0xE:
      if (x <= 1) set(kCmdFilterControl, x);
      else set(kCmdNone, 0);
      break;
    case 0xF:
      if ((x & 0x0F) != 0) set(kCmdSetSpeed, x & 0x0F);
      else set(kCmdNone, 0);
      break;
    default:
      break;
  }
  return cell;
}

}  // namespace player
