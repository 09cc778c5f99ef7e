/*
 * Divides each frame's delay by a speed factor, worked from the source time up to the frame's end
 * so that rounding does not pile up from frame to frame.
 */
#include "edit/speed_change.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace quillon {

TSpeedChange::TSpeedChange(TFrameSource& inner, double factor)
    : TFrameFilter(inner), factor_(factor) {
  if (!(factor > 0) || !std::isfinite(factor))
    throw std::invalid_argument("the speed must be a number above 0");
}

void TSpeedChange::Rewind() {
  TFrameFilter::Rewind();
  before_ = given_ = 0;
}

bool TSpeedChange::NextFrame(std::span<const uint8_t>& pixels, int64_t& delayCs) {
  uint16_t delay = 0;
  if (!inner_.NextView(pixels, delay)) return false;
  before_ += delay;
  const int64_t end = std::llround(double(before_) / factor_);
  // Factor 3, delays 10, 10, 10: ends 3, 7, 10 give delays 3, 4, 3. When the floor of 2 lifts a
  // delay, given_ runs ahead and later delays shrink to catch up, never below 2.
  delayCs = std::max(end - given_, kShortestEditedDelayCs);
  given_ += delayCs;
  return true;
}

}  // namespace quillon
