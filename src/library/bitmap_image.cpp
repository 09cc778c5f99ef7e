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
  for (int y = 0; y < rgb.Height(); ++y) std::memcpy(image.scanLine(y), rgb.Row(y), rowBytes);
  return image;
}

}  // namespace quillon
