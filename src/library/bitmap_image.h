#pragma once

#include <QImage>

#include "shared/bitmap.h"

namespace quillon {

// The bitmap as an opaque 32-bit RGB image (a null image for an empty bitmap).
QImage ToQImage(const TBitmap& bitmap);

}  // namespace quillon
