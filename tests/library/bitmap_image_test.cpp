#include "library/bitmap_image.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace quillon::testing {
namespace {

// The player draws its frames into a window with an alpha channel (the viewfinder's hole needs
// one): a frame must cover it opaquely, whatever the bitmap's pixel format, and keep its colours.
TEST(BitmapImageTest, FramesDrawOpaqueOntoATranslucentSurface) {
  for (TPixelFormat format : {TPixelFormat::Pf24, TPixelFormat::Pf32, TPixelFormat::Pf8}) {
    TBitmap frame(7, 3);
    for (int y = 0; y < frame.Height(); ++y)
      for (int x = 0; x < frame.Width(); ++x)
        frame.SetPixelColor(x, y, TRgb{uint8_t(x * 40), uint8_t(y * 100), 200});
    frame.SetPixelFormat(format);
    const QImage picture = ToQImage(frame);

    for (QSize target : {QSize(7, 3), QSize(14, 6)}) {
      QImage surface(target, QImage::Format_ARGB32_Premultiplied);
      surface.fill(Qt::transparent);
      {
        QPainter painter(&surface);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(QPoint(), target), picture);
      }
      for (int y = 0; y < target.height(); ++y)
        for (int x = 0; x < target.width(); ++x)
          ASSERT_EQ(qAlpha(surface.pixel(x, y)), 255) << x << "," << y << " of " << target.width();
      if (target != picture.size()) continue;
      for (int y = 0; y < frame.Height(); ++y)
        for (int x = 0; x < frame.Width(); ++x) {
          const TRgb expected = frame.PixelColor(x, y);
          EXPECT_EQ(surface.pixel(x, y), qRgb(expected.R, expected.G, expected.B));
        }
    }
  }
}

}  // namespace
}  // namespace quillon::testing
