#pragma once

#include <cstdint>

#include "shared/halftone_palette.h"
#include "shared/rgb.h"

namespace quillon::testing {

// A colour as 0xRRGGBB, as giflib's frames and screenshots hold it.
inline uint32_t RgbOf(TRgb c) {
  return uint32_t(c.R) << 16 | uint32_t(c.G) << 8 | c.B;
}

// The colour a recording turns `c` into: the nearest of the halftone palette, as 0xRRGGBB.
inline uint32_t HalftoneOf(TRgb c) {
  return RgbOf(HalftonePalette()[NearestHalftoneIndex(c)]);
}
// The same for a colour given as 0x..RRGGBB (the top byte is not looked at).
inline uint32_t HalftoneOf(uint32_t rgb) {
  return HalftoneOf(TRgb{uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)});
}

}  // namespace quillon::testing
