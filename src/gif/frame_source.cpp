/*
 * The default NextView copies through Next into a buffer the base keeps, and the default palette
 * is the halftone one.
 */
#include "gif/frame_source.h"
#include "shared/halftone_palette.h"

namespace quillon {

bool TFrameSource::NextView(std::span<const uint8_t>& pixels, uint16_t& delayCs) {
  if (!Next(viewed_, delayCs)) return false;
  pixels = viewed_;
  return true;
}

std::span<const TRgb> TFrameSource::Palette() const {
  return HalftonePalette();
}

}  // namespace quillon
