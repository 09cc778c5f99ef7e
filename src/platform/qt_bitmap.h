#pragma once

#include <QImage>

#include "shared/bitmap.h"

namespace quillon {

// A deep copy of a bitmap of any pixel format as a 32-bit image (empty for an empty bitmap).
QImage ToQImage(const TBitmap& bitmap);

// A deep copy of an image as a 32-bit bitmap (empty for a null image).
TBitmap FromQImage(const QImage& image);

}  // namespace quillon
