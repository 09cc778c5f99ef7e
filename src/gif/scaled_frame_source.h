#pragma once

#include <cstdint>
#include <vector>

#include "gif/frame_source.h"

namespace quillon {

// A source's frames made smaller by area averaging: each new pixel is the mean colour of the
// source area it covers, parts of pixels weighed by the part covered. Gives full colour (4 bytes a
// pixel) from either kind of source, for a reduction to a palette after it; equal areas give equal
// pixels, so what stays still in the source stays still here.
class TScaledFrameSource final : public TFrameSource {
 public:
  // `width` x `height` at least 1 x 1 and at most the source's size.
  TScaledFrameSource(TFrameSource& source, int width, int height);

  int Width() const override { return width_; }
  int Height() const override { return height_; }
  size_t FrameCount() const override { return source_.FrameCount(); }
  int BytesPerPixel() const override { return 4; }
  void Rewind() override { source_.Rewind(); }
  bool Next(std::vector<uint8_t>& pixels, uint16_t& delayCs) override;

 private:
  // One new pixel's share of a source pixel, along one axis.
  struct TShare {
    int Source = 0;
    float Weight = 0;
  };
  // Per new pixel along an axis of `from` pixels scaled to `to`: where its shares start.
  static std::vector<TShare> Shares(int from, int to, std::vector<int>& starts);
  // The new picture from input_ where each new pixel covers a whole box of source pixels.
  void AverageWholeBoxes(std::vector<uint8_t>& pixels) const;

  TFrameSource& source_;
  const int width_;
  const int height_;
  std::vector<TShare> columns_, rows_;
  std::vector<int> columnStarts_, rowStarts_;
  std::vector<float> narrowed_;  // the source rows scaled across: blue, green, red
  std::vector<uint8_t> input_;
};

}  // namespace quillon
