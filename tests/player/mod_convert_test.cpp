// The MOD period table, the finetune rates and the MOD cell conversion table.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "player/load/mod_convert.h"
#include "player/load/mod_finetune.h"

namespace player {
namespace {

TEST(ModPeriods, NotesOfPeriods) {
  struct Case {
    std::uint16_t period;
    std::uint8_t note;
  };
  const Case cases[] = {
      // clang-format off
      {0, 0xFF},     // no period: no note
      {428, 0x40},   // C-4, middle C
      {452, 0x40},   // up to the next period the note stays
      {453, 0x3B},   // B-3
      {856, 0x30},   // C-3, the table's lowest note
      {906, 0x30},   // the table's last entry
      {500, 0x3A},   // between 508 and 480: the largest period not above is 480, A#-3
      {113, 0x5B},   // B-5
      {107, 0x60},   // C-6: octave 5 halved
      {56, 0x6B},    // B-6, the smallest period of the table
      {55, 0x70},    // below the table: C-7
      {1, 0x70},
      {1712, 0x20},  // one halving to 856: one octave below C-3
      {907, 0x2B},   // halved to 453, B-3 one octave down
      {3424, 0x10},  // two halvings
      {4095, 0x09},  // 511 after three halvings: 508 is A-3 (39h), three octaves down
      // clang-format on
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NoteOfModPeriod(c.period), c.note) << "period " << c.period;
  }
}

TEST(ModPeriods, TableCoversEveryPeriodMonotonically) {
  // Notes rise as periods fall; the table never goes back down.
  for (std::size_t p = 1; p < NoteOfPeriod.size(); ++p) {
    EXPECT_LE(NoteOfPeriod[p], NoteOfPeriod[p - 1]) << "period " << p;
  }
}

TEST(FinetuneRates, EntriesOfTheFormula) {
  const auto& rates = FinetuneRates();
  EXPECT_EQ(rates[0], 7894);
  EXPECT_EQ(rates[128], 8363);
  EXPECT_EQ(rates[255], 8856);
  EXPECT_EQ(rates[144], 8424);  // one MOD finetune step up: 8,363 x 2^(1/96)
  EXPECT_EQ(MiddleCRateOfFinetune(-128), 7894);
  EXPECT_EQ(MiddleCRateOfModFinetune(0x08), 7894);  // -8
  EXPECT_EQ(MiddleCRateOfModFinetune(0x00), 8363);
  EXPECT_EQ(MiddleCRateOfModFinetune(0x07), rates[240]);
  EXPECT_EQ(MiddleCRateOfModFinetune(0xF0), 8363);        // only the low nibble counts
  EXPECT_EQ(MiddleCRateOfModFinetune(0x0F), rates[112]);  // -1
}

// A MOD cell from its period, sample number, command and parameter.
PatternCell Mod(std::uint16_t period, std::uint8_t sample, std::uint8_t command, std::uint8_t x,
                bool fxxAsSpeed = false) {
  const std::uint8_t bytes[4] = {
      static_cast<std::uint8_t>((sample & 0xF0) | (period >> 8)),
      static_cast<std::uint8_t>(period & 0xFF),
      static_cast<std::uint8_t>((sample & 0x0F) << 4 | command),
      x,
  };
  return ConvertModCell(bytes, fxxAsSpeed);
}

TEST(ModCells, CommandTable) {
  struct Case {
    std::uint8_t command, x;
    bool fxxAsSpeed;
    std::uint8_t internal, parameter, volume;
  };
  const Case cases[] = {
      // clang-format off
      {0x0, 0x00, false, 0x7F, 0x00, 0xFF},  // 000: nothing
      {0x0, 0x37, false, 0x00, 0x37, 0xFF},  // arpeggio
      {0x1, 0x05, false, 0x01, 0x05, 0xFF},
      {0x2, 0x05, false, 0x02, 0x05, 0xFF},
      {0x3, 0x20, false, 0x03, 0x20, 0xFF},
      {0x4, 0x88, false, 0x04, 0x88, 0xFF},
      {0x5, 0x00, false, 0x03, 0x00, 0xFF},  // 500 is a plain tone portamento
      {0x5, 0x12, false, 0x05, 0x12, 0xFF},
      {0x6, 0x00, false, 0x04, 0x00, 0xFF},  // 600 is a plain vibrato
      {0x6, 0x30, false, 0x06, 0x30, 0xFF},
      {0x7, 0x44, false, 0x07, 0x44, 0xFF},
      {0x8, 0x00, false, 0x08, 0x00, 0xFF},
      {0x8, 0x40, false, 0x08, 127, 0xFF},
      {0x8, 0x80, false, 0x08, 255, 0xFF},
      {0x8, 0xA4, false, 0x08, 127, 0xFF},   // A4h counts as 40h
      {0x8, 0x81, false, 0x08, 0, 0xFF},     // past 80h: hard left
      {0x9, 0x10, false, 0x09, 0x10, 0xFF},
      {0xA, 0x0F, false, 0x0A, 0x0F, 0xFF},
      {0xB, 0x03, false, 0x0B, 0x03, 0xFF},
      {0xC, 0x50, false, 0x7F, 0x00, 0x40},  // C50: volume 40h, no command
      {0xC, 0x20, false, 0x7F, 0x00, 0x20},
      {0xC, 0x00, false, 0x7F, 0x00, 0x00},  // C00 is a volume of 0, not none
      {0xD, 0x32, false, 0x0D, 32, 0xFF},    // two decimal digits
      {0xD, 0x0A, false, 0x0D, 10, 0xFF},
      {0xE, 0x00, false, 0x10, 0x00, 0xFF},  // filter
      {0xE, 0x12, false, 0x11, 0x02, 0xFF},  // fine portamento up
      {0xE, 0x63, false, 0x16, 0x03, 0xFF},  // pattern loop
      {0xE, 0x80, false, 0x08, 0x00, 0xFF},  // E80: set panning 0
      {0xE, 0x8F, false, 0x08, 0xFF, 0xFF},  // E8F: y x 17
      {0xE, 0xC3, false, 0x1C, 0x03, 0xFF},  // note cut
      {0xE, 0xDF, false, 0x1D, 0x8F, 0xFF},  // note delay with the MOD rule bit
      {0xE, 0xF1, false, 0x1F, 0x01, 0xFF},
      {0xF, 0x1F, false, 0x0F, 31, 0xFF},    // set speed
      {0xF, 0x20, false, 0x0E, 32, 0xFF},    // set tempo
      {0xF, 0x20, true, 0x0F, 32, 0xFF},     // set speed when F is always speed
      {0xF, 0x00, false, 0x0F, 0, 0xFF},
      // clang-format on
  };
  for (const Case& c : cases) {
    const PatternCell cell = Mod(0, 0, c.command, c.x, c.fxxAsSpeed);
    EXPECT_EQ(cell.Command, c.internal) << std::hex << int(c.command) << int(c.x);
    EXPECT_EQ(cell.Parameter, c.parameter) << std::hex << int(c.command) << int(c.x);
    EXPECT_EQ(cell.Volume, c.volume) << std::hex << int(c.command) << int(c.x);
  }
}

TEST(ModCells, NoteAndInstrument) {
  PatternCell cell = Mod(428, 0x01, 0, 0);
  EXPECT_EQ(cell.Note, 0x40);
  EXPECT_EQ(cell.Instrument, 0x00);
  cell = Mod(0, 0x1F, 0, 0);  // sample 31: its high bit sits in b0
  EXPECT_EQ(cell.Note, 0xFF);
  EXPECT_EQ(cell.Instrument, 30);
  cell = Mod(0, 0x10, 0, 0);
  EXPECT_EQ(cell.Instrument, 15);
  cell = Mod(0, 0, 0, 0);
  EXPECT_TRUE(cell.IsEmpty());
}

// The commands of 15-sample modules under each set.
TEST(SoundtrackerCells, CommandTable) {
  using Set = SoundtrackerCommands;
  struct Case {
    Set set;
    bool dBreaks;
    std::uint8_t command, x;
    std::uint8_t internal, parameter, volume;
  };
  const Case cases[] = {
      {Set::kFirst, false, 0x1, 0x37, 0x00, 0x37, 0xFF},  // 1xy: arpeggio
      {Set::kFirst, false, 0x2, 0x03, 0x01, 0x03, 0xFF},  // 20y: bend up
      {Set::kFirst, false, 0x2, 0x50, 0x02, 0x05, 0xFF},  // 2x0: bend down
      {Set::kFirst, false, 0x2, 0x00, 0x7F, 0x00, 0xFF},
      {Set::kFirst, false, 0x0, 0x00, 0x7F, 0x00, 0xFF},
      {Set::kFirst, false, 0xC, 0x20, 0x7F, 0x00, 0xFF},  // no other command
      {Set::kLater, false, 0x1, 0x05, 0x01, 0x05, 0xFF},  // the later numbers
      {Set::kLater, false, 0xC, 0x20, 0x7F, 0x00, 0x20},
      {Set::kLater, true, 0xD, 0x12, 0x0D, 0x00, 0xFF},   // a break that names no row
      {Set::kLater, false, 0xD, 0x12, 0x0A, 0x12, 0xFF},  // a volume slide
      {Set::kLater, false, 0xE, 0x01, 0x10, 0x01, 0xFF},  // the filter
      {Set::kLater, false, 0xE, 0x12, 0x7F, 0x00, 0xFF},  // an automatic slide: not played
      {Set::kLater, false, 0xF, 0x06, 0x0F, 0x06, 0xFF},
      {Set::kLater, false, 0xF, 0x3A, 0x0F, 0x0A, 0xFF},  // the low nibble only, never a tempo
      {Set::kLater, false, 0xF, 0x20, 0x7F, 0x00, 0xFF},
  };
  for (const Case& c : cases) {
    const std::uint8_t bytes[4] = {0x01, 0xAC, static_cast<std::uint8_t>(0x10 | c.command), c.x};
    const PatternCell cell = ConvertSoundtrackerCell(bytes, c.set, c.dBreaks);
    const int set = c.set == Set::kFirst ? 1 : 2;
    EXPECT_EQ(cell.Note, 0x40) << set << std::hex << int(c.command) << int(c.x);
    EXPECT_EQ(cell.Instrument, 0) << set << std::hex << int(c.command) << int(c.x);
    EXPECT_EQ(cell.Command, c.internal) << set << std::hex << int(c.command) << int(c.x);
    EXPECT_EQ(cell.Parameter, c.parameter) << set << std::hex << int(c.command) << int(c.x);
    EXPECT_EQ(cell.Volume, c.volume) << set << std::hex << int(c.command) << int(c.x);
  }
}

TEST(SoundtrackerCells, TheSetAndTheBreaksAreToldFromThePatterns) {
  std::vector<std::uint8_t> pattern(1024, 0);
  const auto command = [&pattern](unsigned cell, std::uint8_t e, std::uint8_t x) {
    pattern[cell * 4 + 2] = e;
    pattern[cell * 4 + 3] = x;
  };
  EXPECT_EQ(SoundtrackerCommandsOf(pattern, true), SoundtrackerCommands::kFirst);  // no commands
  command(3, 0x1, 0x47);
  command(9, 0x2, 0x20);
  EXPECT_EQ(SoundtrackerCommandsOf(pattern, true), SoundtrackerCommands::kFirst);
  EXPECT_EQ(SoundtrackerCommandsOf(pattern, false), SoundtrackerCommands::kLater);  // a sample too long for it
  command(10, 0x2, 0x21);  // bending both ways at once: a later portamento
  EXPECT_EQ(SoundtrackerCommandsOf(pattern, true), SoundtrackerCommands::kLater);
  command(10, 0x1, 0x00);  // 100: a later portamento of 0
  EXPECT_EQ(SoundtrackerCommandsOf(pattern, true), SoundtrackerCommands::kLater);
  command(10, 0x0, 0x37);  // 0xy: the later arpeggio
  EXPECT_EQ(SoundtrackerCommandsOf(pattern, true), SoundtrackerCommands::kLater);

  EXPECT_TRUE(SoundtrackerDBreaks(pattern));
  command(20, 0xD, 0x00);
  command(80, 0xD, 0x10);
  EXPECT_TRUE(SoundtrackerDBreaks(pattern));  // one or two: breaks
  command(81, 0xD, 0x10);
  EXPECT_FALSE(SoundtrackerDBreaks(pattern));  // in a run: slides
}

}  // namespace
}  // namespace player
