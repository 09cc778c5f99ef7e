/*
 * Maps each pixel to the matcher's palette colour and keeps the back-and-forth column position
 * that the error-diffusion engines read.
 */
#include "gif/dither_engine.h"

namespace quillon {

int TDitherEngine::DitherPixel(uint8_t& red, uint8_t& green, uint8_t& blue) {
  TRgb matched;
  const int index = matcher_.MapColor(red, green, blue, matched);
  red = matched.R;
  green = matched.G;
  blue = matched.B;
  currentColumn_ += step_;
  return index;
}

void TDitherEngine::EndRow() {
  step_ = -step_;
  currentColumn_ = step_ > 0 ? 0 : rowWidth_ - 1;
}

}  // namespace quillon
