#pragma once

#include <cstdint>
#include <vector>

#include "support/window_place.h"

namespace quillon::testing {

// The pixels of the screen row `y` from `left`, `width` long, as 0xRRGGBB, read from the root
// window of this test's X display; empty when it cannot be read.
std::vector<uint32_t> ScreenRow(int left, int y, int width);

// How many pixels of the viewfinder's row where the save's progress bar shows are its green.
int ProgressShown(const TWindowPlace& viewfinder);

}  // namespace quillon::testing
