#pragma once

#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "gif/frame_source.h"

namespace quillon {

// A source's frames at no more than `fps` frames a second: the frames that start within one
// period of 1/fps second join the first of them, which is shown for all their time, so the total
// time stays exact. The last frame is always kept, as the recording ends on it. A delay never
// grows past the largest a GIF frame holds.
class TFrameRateSource final : public TFrameSource {
 public:
  TFrameRateSource(TFrameSource& source, int fps) : source_(source), fps_(fps) {}

  int Width() const override { return source_.Width(); }
  int Height() const override { return source_.Height(); }
  // At most this many: how many frames join is known only once they are read.
  size_t FrameCount() const override { return source_.FrameCount(); }
  int BytesPerPixel() const override { return source_.BytesPerPixel(); }
  std::span<const TRgb> Palette() const override { return source_.Palette(); }
  void Rewind() override;
  bool Next(std::vector<uint8_t>& pixels, uint16_t& delayCs) override;

 private:
  // Reads ahead until `count` frames wait, or the source ends.
  void ReadAhead(size_t count);

  TFrameSource& source_;
  const int fps_;
  std::deque<std::pair<std::vector<uint8_t>, uint16_t>> ahead_;
  bool ended_ = false;
  int64_t timeCs_ = 0;  // where the frames given so far end
};

}  // namespace quillon
