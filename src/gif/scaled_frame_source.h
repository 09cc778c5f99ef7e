#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "gif/frame_source.h"

namespace quillon {

// A source's frames made smaller by area averaging: each new pixel is the mean colour of the
// source area it covers, parts of pixels weighed by the part covered. Gives full colour (4 bytes a
// pixel) from either kind of source, for a reduction to a palette after it; equal areas give equal
// pixels, so what stays still in the source stays still here. Only the rows a frame changed are
// averaged again: the rest are the frame before's.
class TScaledFrameSource final : public TFrameSource {
 public:
  // `width` x `height` at least 1 x 1 and at most the source's size.
  TScaledFrameSource(TFrameSource& source, int width, int height);

  int Width() const override { return width_; }
  int Height() const override { return height_; }
  size_t FrameCount() const override { return source_.FrameCount(); }
  int BytesPerPixel() const override { return 4; }
  void Rewind() override;
  bool Next(std::vector<uint8_t>& pixels, uint16_t& delayCs) override;

 private:
  // One new pixel's share of a source pixel, along one axis.
  struct TShare {
    int Source = 0;
    float Weight = 0;
  };
  // Per new pixel along an axis of `from` pixels scaled to `to`: where its shares start.
  static std::vector<TShare> Shares(int from, int to, std::vector<int>& starts);
  // New columns from First to End (empty when End <= First).
  struct TColumns {
    int First = 0;
    int End = 0;
    bool Empty() const { return End <= First; }
  };
  // Those columns of new row y of input_ where each new pixel covers a whole box of source
  // pixels, into `out`.
  void AverageWholeBoxes(int y, TColumns columns, uint8_t* out);
  // Those columns of new row y from the narrowed source rows, into `out`.
  void AverageRows(int y, TColumns columns, uint8_t* out);
  // Those columns of source row y of input_ scaled across into narrowed_.
  void Narrow(int y, TColumns columns);

  TFrameSource& source_;
  const int width_;
  const int height_;
  std::vector<TShare> columns_, rows_;
  std::vector<int> columnStarts_, rowStarts_;
  std::vector<float> narrowed_;  // the source rows scaled across: blue, green, red
  std::vector<uint8_t> input_;
  // The frame before: its source pixels and the new picture made of them; empty after a rewind.
  std::vector<uint8_t> previousInput_, previousOutput_;
  std::vector<TColumns> changed_;  // per source row: the new columns its change reaches
  std::vector<uint32_t> sums_;     // a new row's sums, whole boxes
  std::vector<float> rowSums_;     // a new row's sums from narrowed_
  // Each index's blue, green, red (black past the palette).
  std::array<std::array<uint32_t, 3>, 256> colors_{};
};

}  // namespace quillon
