// A picture's bytes: header, palette and pixels.
#include "assetgen/pictures.h"

namespace assetgen {

Bytes PictureFile(const IndexImage& image, const Palette& palette) {
  ByteWriter w;
  w.Text("RIX3", 4);
  w.U16(static_cast<unsigned>(image.width));
  w.U16(static_cast<unsigned>(image.height));
  w.U8(0xAF);  // palette type: 256 colours of 6-bit components
  w.U8(0x00);  // storage type: uncompressed
  w.Append(palette.File());
  w.Append(image.pixels);
  return w.Take();
}

}  // namespace assetgen
