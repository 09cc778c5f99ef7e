#pragma once

#include <cstdint>
#include <vector>

#include "shared/bitmap.h"

namespace quillon::testing {

// Frame `index` of a desktop recording as the screen capture gives it (32-bit blue, green, red,
// unused): a wallpaper, an editor whose text scrolls a few pixels a frame, a dialog that moves
// now and then, a window with a photo, a moving cursor and a clock that ticks.
TBitmap ScreenRecordingFrame(int width, int height, int index);

// A capture mapped to the halftone palette, as the recorder stores it.
std::vector<uint8_t> HalftoneIndices(const TBitmap& capture);

}  // namespace quillon::testing
