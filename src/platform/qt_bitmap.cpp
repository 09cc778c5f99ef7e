/*
 * Converts between the program's TBitmap and Qt's QImage by copying pixels row by row in each
 * direction. Both directions go through QImage's Format_RGB32, and FromQImage always yields a Pf32
 * bitmap whose fourth byte is 0.
 */
#include "platform/qt_bitmap.h"

namespace quillon {

QImage ToQImage(const TBitmap& bitmap) {
  if (bitmap.IsEmpty()) return {};
  QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_RGB32);
  // Pf32 and Device rows are read as 4 bytes a pixel in blue, green, red order, and the fourth
  // byte is skipped.
  const bool direct =
      bitmap.PixelFormat() == TPixelFormat::Pf32 || bitmap.PixelFormat() == TPixelFormat::Device;
  for (int y = 0; y < bitmap.Height(); ++y) {
    auto* target = reinterpret_cast<QRgb*>(image.scanLine(y));
    if (direct) {
      const uint8_t* source = bitmap.Row(y);
      for (int x = 0; x < bitmap.Width(); ++x, source += 4)
        target[x] = qRgb(source[2], source[1], source[0]);
      continue;
    }
    if (bitmap.PixelFormat() == TPixelFormat::Pf24) {
      const uint8_t* source = bitmap.Row(y);
      for (int x = 0; x < bitmap.Width(); ++x, source += 3)
        target[x] = qRgb(source[2], source[1], source[0]);
      continue;
    }
    // Any other format goes through PixelColor one pixel at a time.
    for (int x = 0; x < bitmap.Width(); ++x) {
      const TRgb c = bitmap.PixelColor(x, y);
      target[x] = qRgb(c.r, c.g, c.b);
    }
  }
  return image;
}

TBitmap FromQImage(const QImage& image) {
  if (image.isNull()) return {};
  // Converting first means that any source format, with alpha or a palette, arrives as one 32-bit
  // word a pixel.
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  TBitmap bitmap(rgb.width(), rgb.height(), TPixelFormat::Pf32);
  // Format_RGB32 is 0xffRRGGBB in native order: blue, green, red, 0xff bytes on little-endian.
  for (int y = 0; y < rgb.height(); ++y) {
    const auto* source = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    uint8_t* target = bitmap.Row(y);
    for (int x = 0; x < rgb.width(); ++x, target += 4) {
      target[0] = uint8_t(qBlue(source[x]));
      target[1] = uint8_t(qGreen(source[x]));
      target[2] = uint8_t(qRed(source[x]));
      target[3] = 0;
    }
  }
  return bitmap;
}

}  // namespace quillon
