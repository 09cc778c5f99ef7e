#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QWidget>

#include "shared/bitmap.h"

namespace quillon {

// Where a picture of pictureWidth x pictureHeight goes in an area of areaWidth x areaHeight:
// scaled with its aspect ratio kept and centred, so bands of equal size are left above and
// below (a wide picture) or left and right (a tall one).
QRect FitRect(int areaWidth, int areaHeight, int pictureWidth, int pictureHeight);

// Shows one picture, scaled smoothly to fit, on a plain background. Takes no mouse input, so
// presses reach the main window beneath.
class TImageArea : public QWidget {
 public:
  explicit TImageArea(QWidget* parent);

  // Keeps a copy of `bitmap` and repaints.
  void SetBitmap(const TBitmap& bitmap);
  // The bitmap on show (empty when none): what the frame export saves.
  const TBitmap& Bitmap() const { return bitmap_; }
  // Drops the picture and takes `colour` as the background.
  void Clear(const QColor& color);
  QColor Background() const { return background_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TBitmap bitmap_;
  QImage picture_;  // the bitmap ready to draw
  QColor background_{0x80, 0x80, 0x80};
};

}  // namespace quillon
