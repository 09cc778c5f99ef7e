/*
 * Shows a bitmap letterboxed in a widget. SetBitmap keeps the bitmap and converts it once for
 * drawing, and Clear drops it and sets the fill colour. paintEvent fills the background, then
 * scales the picture into the rectangle FitRect computes.
 */
#include "app/image_area.h"

#include <QPainter>
#include <cmath>

#include "library/bitmap_image.h"

namespace quillon {

QRect FitRect(int areaWidth, int areaHeight, int pictureWidth, int pictureHeight) {
  // An empty picture gives a null rectangle.
  if (pictureWidth <= 0 || pictureHeight <= 0) return {};
  const double ratio = double(pictureHeight) / pictureWidth;
  // Example: a 200x100 picture in a 400x400 area has ratio 0.5, and 400 >= 200, so band is 100 and
  // the result is (0,100,400,200). A 100x200 picture in a 400x300 area gives band 125 and
  // (125,0,150,300).
  if (areaHeight >= areaWidth * ratio) {
    const int band = int(std::nearbyint((areaHeight - ratio * areaWidth) / 2));
    return QRect(0, band, areaWidth, areaHeight - 2 * band);
  }
  const int band = int(std::nearbyint((areaWidth - areaHeight / ratio) / 2));
  return QRect(band, 0, areaWidth - 2 * band, areaHeight);
}

TImageArea::TImageArea(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // This holds because paintEvent fills the whole rectangle before it draws.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TImageArea::SetBitmap(const TBitmap& bitmap) {
  bitmap_ = bitmap;
  picture_ = ToQImage(bitmap_);
  update();
}

void TImageArea::Clear(const QColor& color) {
  bitmap_ = TBitmap();
  picture_ = QImage();
  background_ = color;
  update();
}

void TImageArea::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), background_);
  if (picture_.isNull()) return;
  const QRect target = FitRect(width(), height(), picture_.width(), picture_.height());
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, picture_);
}

}  // namespace quillon
