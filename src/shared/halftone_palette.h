#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "shared/rgb.h"

namespace quillon {

// The 20 colours of the default system palette, in order.
const std::array<TRgb, 20>& SystemColors();

// The fixed 256-colour palette captured frames are mapped to: system colours 0-9, the
// 6 x 6 x 6 cube, a 20-step grey ramp, system colours 10-19.
const std::array<TRgb, 256>& HalftonePalette();

// The nearest halftone entry of one colour (least squared distance, lowest index on a tie).
uint8_t NearestHalftoneIndex(TRgb color);

// Maps `count` pixels of a 32-bit blue, green, red, unused row to halftone indices, exactly as
// NearestHalftoneIndex does for each.
void MapRowToHalftone(const uint8_t* bgrx, uint8_t* indices, size_t count);

}  // namespace quillon
