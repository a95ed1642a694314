// XM cells (packed and unpacked), the effect and volume-column conversion, relative notes
// and the delta decoding of sample data.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "player/load/xm_convert.h"

namespace player {
namespace {

PatternCell Decode(const std::vector<std::uint8_t>& bytes, std::size_t* used = nullptr, bool fxxAsSpeed = false) {
  PatternCell cell;
  const std::size_t end = DecodeXmCell(bytes, 0, cell, fxxAsSpeed);
  if (used) *used = end;
  return cell;
}

TEST(XmCells, PackedExamples) {
  std::size_t used = 0;
  PatternCell cell = Decode({0x83, 0x31, 0x01}, &used);  // note 49 and instrument 1
  EXPECT_EQ(used, 3u);
  EXPECT_EQ(cell.Note, 0x40);
  EXPECT_EQ(cell.Instrument, 0x00);
  EXPECT_EQ(cell.Command, 0x7F);
  EXPECT_EQ(cell.Volume, 0xFF);

  cell = Decode({0x98, 0x05, 0x20}, &used);  // effect 5, parameter 20h
  EXPECT_EQ(used, 3u);
  EXPECT_EQ(cell.Command, 0x05);
  EXPECT_EQ(cell.Parameter, 0x20);
  EXPECT_EQ(cell.Note, 0xFF);

  cell = Decode({0x90, 0x37}, &used);  // a parameter alone is an arpeggio
  EXPECT_EQ(used, 2u);
  EXPECT_EQ(cell.Command, 0x00);
  EXPECT_EQ(cell.Parameter, 0x37);

  cell = Decode({0x80}, &used);  // nothing at all
  EXPECT_EQ(used, 1u);
  EXPECT_TRUE(cell.IsEmpty());

  cell = Decode({0x81, 0x61}, &used);  // note 97: key off
  EXPECT_EQ(cell.Note, 0xFE);

  cell = Decode({0x8C, 0x14, 0x0F}, &used);  // volume 14h (4) and effect F with no parameter
  EXPECT_EQ(cell.Volume, 0x04);
  EXPECT_EQ(cell.Command, 0x0F);
  EXPECT_EQ(cell.Parameter, 0x00);
}

TEST(XmCells, UnpackedCellHasFiveBytes) {
  std::size_t used = 0;
  PatternCell cell = Decode({0x31, 0x02, 0x50, 0x0A, 0x0F, 0x99}, &used);
  EXPECT_EQ(used, 5u);
  EXPECT_EQ(cell.Note, 0x40);
  EXPECT_EQ(cell.Instrument, 0x01);
  EXPECT_EQ(cell.Volume, 0x40);  // 50h: volume 64
  EXPECT_EQ(cell.Command, 0x0A);
  EXPECT_EQ(cell.Parameter, 0x0F);

  // An unpacked cell of zeros: its volume byte 0 becomes F0h, which playback ignores.
  cell = Decode({0, 0, 0, 0, 0}, &used);
  EXPECT_EQ(cell.Note, 0xFF);
  EXPECT_EQ(cell.Instrument, 0xFF);
  EXPECT_EQ(cell.Volume, 0xF0);
  EXPECT_EQ(cell.Command, 0x7F);
  EXPECT_EQ(cell.Parameter, 0x00);
}

TEST(XmCells, NeverReadsPastTheData) {
  std::size_t used = 0;
  PatternCell cell = Decode({0x9F, 0x31}, &used);  // all five fields announced, one present
  EXPECT_EQ(used, 2u);
  EXPECT_EQ(cell.Note, 0x40);
  EXPECT_EQ(cell.Instrument, 0xFF);
  EXPECT_EQ(cell.Command, 0x7F);

  cell = Decode({0x31, 0x01}, &used);  // an unpacked cell cut short
  EXPECT_EQ(used, 2u);
  EXPECT_EQ(cell.Note, 0x40);
  EXPECT_EQ(cell.Instrument, 0x00);
  EXPECT_EQ(cell.Volume, 0xFF);

  cell = Decode({}, &used);
  EXPECT_EQ(used, 0u);
  EXPECT_TRUE(cell.IsEmpty());
}

TEST(XmCells, Notes) {
  EXPECT_EQ(ConvertXmNote(0), 0xFF);
  EXPECT_EQ(ConvertXmNote(1), 0x00);   // C-0
  EXPECT_EQ(ConvertXmNote(49), 0x40);  // C-4
  EXPECT_EQ(ConvertXmNote(96), 0x7B);  // B-7
  EXPECT_EQ(ConvertXmNote(97), 0xFE);  // key off
  EXPECT_EQ(ConvertXmNote(98), 0xFF);  // past the range: no note
}

TEST(XmCells, VolumeColumn) {
  struct Case {
    std::uint8_t file, stored;
  };
  const Case cases[] = {
      {0x10, 0x00}, {0x50, 0x40},  // set volume 0..64
      {0x60, 0x50}, {0x6F, 0x5F},  // volume slide down: column commands from 50h
      {0xFF, 0xEF},                // the last tone-portamento byte
      {0x00, 0xF0},                // "nothing" in an unpacked cell
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decode({0x84, c.file}).Volume, c.stored) << std::hex << int(c.file);
  }
}

TEST(XmCells, EffectTable) {
  struct Case {
    std::uint8_t type, x;
    std::uint8_t command, parameter;
  };
  const Case cases[] = {
      // clang-format off
      {0x00, 0x00, 0x7F, 0x00},  // no effect
      {0x00, 0x47, 0x00, 0x47},  // arpeggio
      {0x01, 0x10, 0x01, 0x10}, {0x02, 0x10, 0x02, 0x10}, {0x03, 0x10, 0x03, 0x10},
      {0x04, 0x10, 0x04, 0x10}, {0x05, 0x10, 0x05, 0x10}, {0x06, 0x10, 0x06, 0x10},
      {0x07, 0x10, 0x07, 0x10},
      {0x08, 0xC0, 0x08, 0xC0},  // XM panning is already 0..255
      {0x09, 0x10, 0x09, 0x10}, {0x0A, 0x0F, 0x0A, 0x0F}, {0x0B, 0x02, 0x0B, 0x02},
      {0x0D, 0x32, 0x0D, 32},    // pattern break: decimal digits
      {0x0E, 0x62, 0x16, 0x02},  // E6: pattern loop
      {0x0E, 0x84, 0x18, 0x04},  // E8: panning slide
      {0x0E, 0xD3, 0x1D, 0x03},  // ED: note delay, without the MOD rule bit
      {0x0F, 0x1F, 0x0F, 0x1F}, {0x0F, 0x20, 0x0E, 0x20},
      {16, 0x30, 0x23, 0x30},    // G: set global volume
      {17, 0x21, 0x25, 0x21},    // H: global volume slide
      {21, 0x08, 0x26, 0x08},    // L: envelope position
      {25, 0xF0, 0x18, 0xF0},    // P: panning slide
      {27, 0x43, 0x19, 0x43},    // R: retrigger
      {29, 0x22, 0x20, 0x22},    // T: tremor
      {33, 0x15, 0x21, 0x05},    // X1: extra fine portamento up
      {33, 0x23, 0x22, 0x03},    // X2: extra fine portamento down
      {33, 0x05, 0x7F, 0x00},    // X0: no such command
      {33, 0x35, 0x7F, 0x00},
      {18, 0x11, 0x7F, 0x00},    // I
      {19, 0x11, 0x7F, 0x00},    // J
      {28, 0x11, 0x7F, 0x00},    // S
      {35, 0x11, 0x7F, 0x00},    // Z
      {36, 0x11, 0x7F, 0x00},    // past Z
      {0xFF, 0x11, 0x7F, 0x00},
      // clang-format on
  };
  for (const Case& c : cases) {
    const PatternCell cell = Decode({0x98, c.type, c.x});
    EXPECT_EQ(cell.Command, c.command) << "type " << int(c.type) << " x " << std::hex << int(c.x);
    EXPECT_EQ(cell.Parameter, c.parameter) << "type " << int(c.type) << " x " << std::hex << int(c.x);
    EXPECT_EQ(cell.Note, 0xFF);
    EXPECT_EQ(cell.Volume, 0xFF);
  }
}

TEST(XmCells, SetVolumeUsesAFreeVolumeColumn) {
  PatternCell cell = Decode({0x98, 0x0C, 0x30});  // no volume: C moves into the column
  EXPECT_EQ(cell.Volume, 0x30);
  EXPECT_EQ(cell.Command, 0x7F);
  EXPECT_EQ(cell.Parameter, 0x00);

  cell = Decode({0x98, 0x0C, 0x70});  // limited to 40h
  EXPECT_EQ(cell.Volume, 0x40);

  cell = Decode({0x9C, 0x20, 0x0C, 0x70});  // the column holds volume 10h: C stays a command
  EXPECT_EQ(cell.Volume, 0x10);
  EXPECT_EQ(cell.Command, 0x0C);
  EXPECT_EQ(cell.Parameter, 0x40);
}

TEST(XmCells, KeyOffEffectReplacesTheNote) {
  PatternCell cell = Decode({0x9B, 0x31, 0x01, 20, 0x05});  // C-4, instrument 1, K05
  EXPECT_EQ(cell.Note, 0xFE);
  EXPECT_EQ(cell.Instrument, 0x00);
  EXPECT_EQ(cell.Command, 0x7F);
  EXPECT_EQ(cell.Parameter, 0x00);
}

TEST(XmCells, SpeedWhenFxxIsAlwaysSpeed) {
  EXPECT_EQ(Decode({0x98, 0x0F, 0x80}, nullptr, true).Command, 0x0F);
  EXPECT_EQ(Decode({0x98, 0x0F, 0x80}, nullptr, false).Command, 0x0E);
}

TEST(XmRelativeNotes, Encoding) {
  struct Case {
    std::int8_t note;
    std::uint8_t encoded;
  };
  const Case cases[] = {
      {0, 0x00}, {-1, 0xFB}, {12, 0x10}, {1, 0x01}, {-12, 0xF0}, {-13, 0xEB}, {11, 0x0B}, {95, 0x7B}, {-96, 0x80},
  };
  for (const Case& c : cases) EXPECT_EQ(XmRelativeNote(c.note), c.encoded) << int(c.note);
}

TEST(XmDelta, EightBitAcrossPieces) {
  std::vector<std::uint8_t> data = {0x10, 0x01, 0xFF};
  std::uint16_t accumulator = 0;
  DeltaDecode8(data, accumulator);
  EXPECT_EQ(data, (std::vector<std::uint8_t>{0x10, 0x11, 0x10}));
  // The next piece goes on from the last value.
  std::vector<std::uint8_t> next = {0x05, 0xF0};
  DeltaDecode8(next, accumulator);
  EXPECT_EQ(next, (std::vector<std::uint8_t>{0x15, 0x05}));
}

TEST(XmDelta, SixteenBitAcrossPieces) {
  std::vector<std::uint8_t> data = {0x00, 0x10, 0xFF, 0xFF, 0x02, 0x00, 0x7F};  // odd tail byte
  std::uint16_t accumulator = 0;
  DeltaDecode16(data, accumulator);
  // 1000h, 0FFFh, 1001h; the lone byte stays.
  EXPECT_EQ(data, (std::vector<std::uint8_t>{0x00, 0x10, 0xFF, 0x0F, 0x01, 0x10, 0x7F}));
  std::vector<std::uint8_t> next = {0x00, 0xF0};
  DeltaDecode16(next, accumulator);
  EXPECT_EQ(next, (std::vector<std::uint8_t>{0x01, 0x00}));  // 1001h + F000h wraps to 0001h
  EXPECT_EQ(KeepHighBytes(data), 3u);
  EXPECT_EQ(data[0], 0x10);
  EXPECT_EQ(data[1], 0x0F);
  EXPECT_EQ(data[2], 0x10);
}

}  // namespace
}  // namespace player
