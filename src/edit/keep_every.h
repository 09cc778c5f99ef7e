#pragma once

#include <vector>

#include "edit/frame_filter.h"

namespace quillon {

// Every n-th frame of another source, from the first; the frames left out give their time to the
// kept frame before them.
class TKeepEvery : public TFrameFilter {
 public:
  // `every` at least 1.
  TKeepEvery(TFrameSource& inner, int every);
  size_t FrameCount() const override;
  std::span<const TRgb> FramePalette() const override { return palette_; }

 protected:
  bool NextFrame(std::span<const uint8_t>& pixels, int64_t& delayCs) override;

 private:
  size_t every_;
  std::vector<uint8_t> kept_;  // the frame given last, held while those after it are read
  std::vector<TRgb> palette_;
};

}  // namespace quillon
