// The picture loader: header check, palette, pixels, and the palette sent to the DAC.
#include "pictures/picture.h"

#include <cstdio>

namespace pictures {

namespace {

std::string Place(std::string_view fileName) {
  std::string place = "LoadPicture(";
  place += fileName;
  place += ')';
  return place;
}

}  // namespace

PictureFileHeader PictureFileHeader::Decode(std::span<const std::uint8_t, kHeaderBytes> bytes) {
  PictureFileHeader header;
  for (std::size_t i = 0; i < header.Signature.size(); ++i) header.Signature[i] = bytes[i];
  header.Width = static_cast<std::uint16_t>(bytes[4] | (bytes[5] << 8));
  header.Height = static_cast<std::uint16_t>(bytes[6] | (bytes[7] << 8));
  header.PaletteType = bytes[8];
  header.StorageType = bytes[9];
  return header;
}

std::uint32_t PixelProduct(const PictureFileHeader& header) {
  return std::uint32_t{header.Width} * std::uint32_t{header.Height};
}

std::uint16_t PixelCount(const PictureFileHeader& header) {
  return static_cast<std::uint16_t>(static_cast<std::uint16_t>(PixelProduct(header)) - 1u);
}

std::optional<std::string> PictureHeaderProblem(const PictureFileHeader& h, std::uint32_t destBytes) {
  char reason[160];
  if (h.Width == 0 || h.Height == 0) {
    std::snprintf(reason, sizeof reason, "a %u x %u picture has no pixels", unsigned{h.Width}, unsigned{h.Height});
    return reason;
  }
  // The full product, not the 16-bit one: a 320 x 205 header reduces to 63 pixel bytes, and a
  // 65,535 x 65,535 one to none, yet neither picture fits. All but the last pixel must fit,
  // as the loader never reads that one.
  const std::uint32_t read = PixelProduct(h) - 1;
  if (read > destBytes) {
    std::snprintf(reason, sizeof reason, "a %u x %u picture (%u pixel bytes) does not fit a %u-byte buffer",
                  unsigned{h.Width}, unsigned{h.Height}, static_cast<unsigned>(read), unsigned{destBytes});
    return reason;
  }
  return std::nullopt;
}

void LoadPicture(machine::Machine& m, PictureLoader& loader, std::string_view fileName, machine::FarPointer dest,
                 std::uint32_t destBytes, bool setPalette) {
  const std::string place = Place(fileName);
  machine::Runtime& rtl = m.Rtl();

  std::array<std::uint8_t, kHeaderBytes> header{};
  rtl.ReadFileOrDie(fileName, header, 0, place);
  loader.PictureHeader = PictureFileHeader::Decode(header);
  rtl.ReadFileOrDie(fileName, loader.PicturePalette, kPaletteOffset, place);

  // The header is all the loader knows of the file, so it decides how much is written: a
  // picture without pixels (whose count would wrap to 65,535) or one larger than the buffer
  // is refused rather than written past the buffer's end.
  if (const auto problem = PictureHeaderProblem(loader.PictureHeader, destBytes)) {
    rtl.RunError(machine::Runtime::kDiskReadError, place + ": " + *problem);
  }
  const std::uint16_t count = PixelCount(loader.PictureHeader);
  rtl.ReadFileOrDie(fileName, dest.ToLinear(), count, kPixelOffset, place);
  if (setPalette) SetPictureDac(m, loader.PicturePalette);
}

void SetPictureDac(machine::Machine& m, const video::Palette& palette) { video::WriteDac(m, 0, palette); }

}  // namespace pictures
