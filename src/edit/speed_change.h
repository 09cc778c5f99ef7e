#pragma once

#include "edit/frame_filter.h"

namespace quillon {

// Shortest delay a changed speed gives a frame, in hundredths: many players show shorter ones
// slower.
inline constexpr int64_t kShortestEditedDelayCs = 2;

// The frames of another source played `factor` times as fast: each delay divided by it, rounded
// so that the time from the start to the end of every frame is the exact time rounded (the
// rounding is carried on, not summed up), and no delay below the shortest one.
class TSpeedChange : public TFrameFilter {
 public:
  // `factor` above 0.
  TSpeedChange(TFrameSource& inner, double factor);
  void Rewind() override;

 protected:
  bool NextFrame(std::span<const uint8_t>& pixels, int64_t& delayCs) override;

 private:
  double factor_;
  int64_t before_ = 0;  // the source's time up to this frame
  int64_t given_ = 0;   // the time given so far
};

}  // namespace quillon
