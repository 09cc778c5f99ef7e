/*
 * Passes on only the source frames whose mark is set, reading and dropping the others in between;
 * the kept count is worked out once from the marks.
 */
#include "edit/frame_selection.h"

#include <algorithm>

namespace quillon {

TFrameSelection::TFrameSelection(TFrameSource& inner, std::vector<bool> keep)
    : TFrameFilter(inner),
      keep_(std::move(keep)),
      kept_(size_t(std::count(keep_.begin(), keep_.end(), true))) {}

void TFrameSelection::Rewind() {
  TFrameFilter::Rewind();
  // The mark index restarts with the source, so marks line up with frames again.
  next_ = 0;
}

bool TFrameSelection::NextFrame(std::span<const uint8_t>& pixels, int64_t& delayCs) {
  uint16_t delay = 0;
  while (next_ < keep_.size()) {
    if (!inner_.NextView(pixels, delay)) return false;
    // A dropped frame's delay is not added to the next kept one.
    if (keep_[next_++]) {
      delayCs = delay;
      return true;
    }
  }
  return false;
}

std::vector<bool> KeepRange(size_t count, size_t first, size_t last) {
  std::vector<bool> keep(count, false);
  // Marks past `count` are skipped: first 3, last 10, count 5 sets marks 3 and 4; first above last
  // sets none.
  for (size_t i = first; i <= last && i < count; ++i) keep[i] = true;
  return keep;
}

}  // namespace quillon
