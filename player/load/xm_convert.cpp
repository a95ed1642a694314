// XM cells and sample data to the song model's forms.
#include "player/load/xm_convert.h"

namespace player {
namespace {

// XM effect numbers: 0..9 and A..Z as 10..35.
enum XmEffect : std::uint8_t {
  // clang-format off
  kXmC = 12, kXmD = 13, kXmE = 14, kXmF = 15, kXmG = 16, kXmH = 17, kXmK = 20, kXmL = 21,
  kXmP = 25, kXmR = 27, kXmT = 29, kXmX = 33,
  // clang-format on
};

// Packed-cell field bits.
constexpr std::uint8_t kPackedCell = 0x80;
constexpr std::uint8_t kHasNote = 0x01;
constexpr std::uint8_t kHasInstrument = 0x02;
constexpr std::uint8_t kHasVolume = 0x04;
constexpr std::uint8_t kHasEffectType = 0x08;
constexpr std::uint8_t kHasParameter = 0x10;

void Set(PatternCell& cell, std::uint8_t command, std::uint8_t parameter) {
  cell.Command = command;
  cell.Parameter = parameter;
}

}  // namespace

std::uint8_t ConvertXmNote(std::uint8_t note) {
  if (note >= 1 && note <= 96) return static_cast<std::uint8_t>((note - 1) / 12 << 4 | (note - 1) % 12);
  if (note == 97) return kNoteOff;
  return kNoNote;
}

void ConvertXmEffect(PatternCell& cell, std::uint8_t t, std::uint8_t x, bool fxxAsSpeed) {
  const std::uint8_t z = x >> 4;
  const std::uint8_t y = x & 0x0F;
  if (t == 0 && x == 0) return Set(cell, kCmdNone, 0);  // no effect at all
  if (t <= 0x0B) return Set(cell, t, x);                // 0..9, A, B keep their number
  switch (t) {
    case kXmC: {  // set volume: into the volume column when that is free
      const std::uint8_t volume = x > 0x40 ? 0x40 : x;
      if (cell.Volume == kNoVolume) {
        cell.Volume = volume;
        return Set(cell, kCmdNone, 0);
      }
      return Set(cell, kCmdSetVolume, volume);
    }
    // clang-format off
    case kXmD: return Set(cell, kCmdPatternBreak, static_cast<std::uint8_t>(z * 10 + y));
    case kXmE: return Set(cell, static_cast<std::uint8_t>(0x10 + z), y);
    case kXmF: return Set(cell, x >= 0x20 && !fxxAsSpeed ? kCmdSetTempo : kCmdSetSpeed, x);
    case kXmG: return Set(cell, kCmdSetGlobalVolume, x);
    case kXmH: return Set(cell, kCmdGlobalVolumeSlide, x);
    case kXmK:  // key off as a note
      cell.Note = kNoteOff;
      return Set(cell, kCmdNone, 0);
    case kXmL: return Set(cell, kCmdSetEnvelopePosition, x);
    case kXmP: return Set(cell, kCmdPanningSlide, x);
    case kXmR: return Set(cell, kCmdRetrigger, x);
    case kXmT: return Set(cell, kCmdTremor, x);
    // clang-format on
    case kXmX:  // extra fine portamento: X1 up, X2 down; other X have no meaning
      if (z == 1) return Set(cell, kCmdExtraFinePortamentoUp, y);
      if (z == 2) return Set(cell, kCmdExtraFinePortamentoDown, y);
      return Set(cell, kCmdNone, 0);
    default:  // I, J, M, N, O, Q, S, U, V, W, Y, Z and beyond
      return Set(cell, kCmdNone, 0);
  }
}

std::size_t DecodeXmCell(std::span<const std::uint8_t> data, std::size_t position, PatternCell& cell, bool fxxAsSpeed) {
  const auto next = [&](std::uint8_t& out) {
    if (position >= data.size()) return false;
    out = data[position++];
    return true;
  };
  std::uint8_t first = 0;
  if (!next(first)) return position;
  // Unpacked: the first byte is the note and all four other fields follow.
  std::uint8_t fields = kHasNote | kHasInstrument | kHasVolume | kHasEffectType | kHasParameter;
  std::uint8_t value = 0;
  bool haveNoteByte = false;
  if (first & kPackedCell) {
    fields = first;
  } else {
    value = first;
    haveNoteByte = true;
  }
  if (fields & kHasNote) {
    if (haveNoteByte || next(value)) cell.Note = ConvertXmNote(value);
  }
  if ((fields & kHasInstrument) && next(value)) cell.Instrument = static_cast<std::uint8_t>(value - 1);
  if ((fields & kHasVolume) && next(value)) cell.Volume = static_cast<std::uint8_t>(value - 0x10);
  std::uint8_t type = 0;
  std::uint8_t parameter = 0;
  const bool hasType = (fields & kHasEffectType) && next(type);
  const bool hasParameter = (fields & kHasParameter) && next(parameter);
  // A parameter without a type is effect 0 with that parameter.
  if (hasType || hasParameter) ConvertXmEffect(cell, type, parameter, fxxAsSpeed);
  return position;
}

std::uint8_t XmRelativeNote(std::int8_t note) {
  const int r = ((note % 12) + 12) % 12;
  const int q = (note - r) / 12;
  return static_cast<std::uint8_t>(q * 16 + r);
}

void DeltaDecode8(std::span<std::uint8_t> piece, std::uint16_t& accumulator) {
  std::uint8_t previous = static_cast<std::uint8_t>(accumulator);
  for (std::uint8_t& byte : piece) {
    previous = static_cast<std::uint8_t>(byte + previous);
    byte = previous;
  }
  accumulator = previous;
}

void DeltaDecode16(std::span<std::uint8_t> piece, std::uint16_t& accumulator) {
  for (std::size_t i = 0; i + 1 < piece.size(); i += 2) {
    const std::uint16_t word = static_cast<std::uint16_t>(piece[i] | piece[i + 1] << 8);
    accumulator = static_cast<std::uint16_t>(word + accumulator);
    piece[i] = static_cast<std::uint8_t>(accumulator);
    piece[i + 1] = static_cast<std::uint8_t>(accumulator >> 8);
  }
}

std::size_t KeepHighBytes(std::span<std::uint8_t> piece) {
  const std::size_t words = piece.size() / 2;
  for (std::size_t i = 0; i < words; ++i) piece[i] = piece[2 * i + 1];
  return words;
}

}  // namespace player
