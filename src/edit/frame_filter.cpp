/*
 * Hands out a derived filter's frames one read at a time, splitting a delay longer than one frame
 * can hold into repeats of the same picture until its time is all given.
 */
#include "edit/frame_filter.h"

#include <algorithm>

#include "shared/frame_delay.h"

namespace quillon {

// Dropping the pending time makes the next read ask for a new frame instead of repeating the old
// one.
void TFrameFilter::Rewind() {
  inner_.Rewind();
  pendingCs_ = 0;
}

bool TFrameFilter::Next(std::vector<uint8_t>& pixels, uint16_t& delayCs) {
  std::span<const uint8_t> view;
  if (!NextView(view, delayCs)) return false;
  pixels.assign(view.begin(), view.end());
  return true;
}

bool TFrameFilter::NextView(std::span<const uint8_t>& pixels, uint16_t& delayCs) {
  // A new frame is asked for only once the pending one's time is used up; a delay of twice the
  // longest gives the same picture twice.
  if (pendingCs_ <= 0 && !NextFrame(pending_, pendingCs_)) return false;
  // A zero delay is given once, as it came.
  delayCs = FrameDelayCs(pendingCs_);
  pendingCs_ = std::max<int64_t>(pendingCs_ - kLongestDelayCs, 0);
  pixels = pending_;
  return true;
}

}  // namespace quillon
