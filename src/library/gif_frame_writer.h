#pragma once

#include <string>

#include "shared/bitmap.h"

namespace quillon {

// Writes `frame` as a one-frame GIF through the project's codec. Paletted bitmaps keep their
// colours; others are reduced to 256 colours cut from their own by median cut, as recordings are,
// with Floyd-Steinberg dithering. Returns false, leaving any earlier file of that name untouched,
// when the codec fails.
bool WriteFrameAsGif(const TBitmap& frame, const std::string& fileName);

}  // namespace quillon
