// The palette services: DAC writes, the fade and scale steps, and the block reader.
#include "video/palette.h"

#include <stdexcept>
#include <string>

#include "video/video.h"

namespace video {

namespace {

std::string Place(std::string_view routine, std::string_view fileName) {
  std::string place(routine);
  place += '(';
  place += fileName;
  place += ')';
  return place;
}

// The show passes sizes below 65,536; the byte count is the size's low word.
std::uint32_t ByteCount(std::int32_t size) { return static_cast<std::uint32_t>(size) & 0xFFFFu; }

}  // namespace

void WriteDac(machine::Machine& m, std::uint8_t firstEntry, std::span<const std::uint8_t> rgb) {
  m.OutByte(kDacWriteIndexPort, firstEntry);
  for (std::uint8_t value : rgb) m.OutByte(kDacDataPort, value);
}

void ShowWorkPalette(machine::Machine& m, const Palettes& palettes) { WriteDac(m, 0, palettes.WorkPalette); }

void ShowSourcePalette(machine::Machine& m, const Palettes& palettes) { WriteDac(m, 0, palettes.SourcePalette); }

void FadeStepDown(machine::Machine& m, Palettes& palettes) {
  for (std::uint8_t& value : palettes.WorkPalette) {
    if (value > 0) --value;
  }
  m.Charge(machine::CostKind::kPixelSimple, palettes.WorkPalette.size());
  ShowWorkPalette(m, palettes);
}

void ScalePalette(machine::Machine& m, Palettes& palettes, std::uint8_t level) {
  for (std::size_t k = 0; k < palettes.WorkPalette.size(); ++k) {
    // A 16-bit product shifted right by 6 whose low byte is kept: level 65 still maps 63
    // to 63, and nothing the show passes overflows the byte.
    const auto product = static_cast<std::uint16_t>(palettes.SourcePalette[k] * level);
    palettes.WorkPalette[k] = static_cast<std::uint8_t>(product >> 6);
  }
  m.Charge(machine::CostKind::kPixelSimple, palettes.WorkPalette.size());
  WaitRetrace(m);
  ShowWorkPalette(m, palettes);
}

void LoadBlock(machine::Machine& m, std::string_view fileName, machine::FarPointer buffer, std::int32_t size,
               std::int32_t position) {
  m.Rtl().ReadFileOrDie(fileName, buffer.ToLinear(), ByteCount(size), static_cast<std::uint32_t>(position),
                        Place("LoadBlock", fileName));
}

void LoadBlock(machine::Machine& m, std::string_view fileName, std::span<std::uint8_t> buffer, std::int32_t size,
               std::int32_t position) {
  const std::uint32_t count = ByteCount(size);
  if (count > buffer.size()) {
    throw std::invalid_argument("LoadBlock: the count is larger than the buffer");
  }
  m.Rtl().ReadFileOrDie(fileName, buffer.first(count), static_cast<std::uint32_t>(position),
                        Place("LoadBlock", fileName));
}

}  // namespace video
