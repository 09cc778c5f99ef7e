#pragma once

#include <vector>

#include "edit/frame_filter.h"

namespace quillon {

// The frames of another source whose place in it (from 0) is marked in `keep`; the others are
// left out with their time. Frames past the end of `keep` are left out.
class TFrameSelection : public TFrameFilter {
 public:
  TFrameSelection(TFrameSource& inner, std::vector<bool> keep);
  size_t FrameCount() const override { return kept_; }
  void Rewind() override;

 protected:
  bool NextFrame(std::span<const uint8_t>& pixels, int64_t& delayCs) override;

 private:
  std::vector<bool> keep_;
  size_t kept_ = 0;
  size_t next_ = 0;
};

// `count` marks, set from `first` to `last` inclusive.
std::vector<bool> KeepRange(size_t count, size_t first, size_t last);

}  // namespace quillon
