/*
 * Keeps the first frame of each run of every_ source frames and adds the skipped frames' delays to
 * it, so the animation's total time stays the same.
 */
#include "edit/keep_every.h"

#include <stdexcept>

namespace quillon {

TKeepEvery::TKeepEvery(TFrameSource& inner, int every)
    : TFrameFilter(inner), every_(size_t(every)) {
  if (every < 1) throw std::invalid_argument("keep every n-th frame needs n of at least 1");
}

size_t TKeepEvery::FrameCount() const {
  // Rounded up: 10 frames kept every 3 give 4, from frames 0, 3, 6 and 9.
  return (inner_.FrameCount() + every_ - 1) / every_;
}

bool TKeepEvery::NextFrame(std::span<const uint8_t>& pixels, int64_t& delayCs) {
  std::span<const uint8_t> view;
  uint16_t delay = 0;
  if (!inner_.NextView(view, delay)) return false;
  delayCs = delay;
  const std::span<const TRgb> palette = inner_.FramePalette();
  palette_.assign(palette.begin(), palette.end());
  // With every 1 the source's view is passed straight on, with no copy.
  if (every_ == 1) {
    pixels = view;
    return true;
  }
  // Copied because reading the frames after it may change what `view` points at.
  kept_.assign(view.begin(), view.end());
  // A source that ends inside the run just stops adding.
  for (size_t i = 1; i < every_ && inner_.NextView(view, delay); ++i) delayCs += delay;
  pixels = kept_;
  return true;
}

}  // namespace quillon
