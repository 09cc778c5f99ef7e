#include "library/bitmap_image.h"

#include <cstring>

namespace quillon {

QImage ToQImage(const TBitmap& bitmap) {
  if (bitmap.IsEmpty()) return {};
  TBitmap rgb = bitmap;
  rgb.SetPixelFormat(TPixelFormat::Pf32);
  // Pf32 rows are blue, green, red, unused bytes: Format_RGB32 on a little-endian machine.
  QImage image(rgb.Width(), rgb.Height(), QImage::Format_RGB32);
  const size_t rowBytes = size_t(rgb.Width()) * 4;
  for (int y = 0; y < rgb.Height(); ++y) {
    uint8_t* row = image.scanLine(y);
    std::memcpy(row, rgb.Row(y), rowBytes);
    // The unused byte must read as opaque: drawn onto a surface with an alpha channel (the
    // see-through window), a zero there lets the desktop show through.
    for (size_t alpha = 3; alpha < rowBytes; alpha += 4) row[alpha] = 0xFF;
  }
  return image;
}

}  // namespace quillon
