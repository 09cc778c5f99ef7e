#pragma once

#include <vector>

#include "edit/frame_filter.h"
#include "gif/gif_format.h"

namespace quillon {

// The frames of another source cut to a rectangle of them.
class TFrameCrop : public TFrameFilter {
 public:
  // `rect` not empty and inside the source's frames.
  TFrameCrop(TFrameSource& inner, const TPixelRect& rect);
  int Width() const override { return rect_.Width(); }
  int Height() const override { return rect_.Height(); }

 protected:
  bool NextFrame(std::span<const uint8_t>& pixels, int64_t& delayCs) override;

 private:
  TPixelRect rect_;
  std::vector<uint8_t> cut_;
};

}  // namespace quillon
