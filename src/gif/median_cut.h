#pragma once

#include <span>
#include <vector>

#include "gif/color_histogram.h"

namespace quillon {

// At most `count` colours that stand for weighted colours beside the `fixed` ones, which every
// colour may also take. Colours equal to a fixed one need no entry; when the others number at
// most `count` they are the result exactly. Otherwise the colours are cut into `count` boxes,
// always the box with the largest weighted squared error, where the cut leaves the least; the
// boxes' weighted means are then refined by `rounds` rounds of k-means.
std::vector<TRgb> MedianCutPalette(std::span<const TWeightedColor> colors, int count,
                                   std::span<const TRgb> fixed, int rounds);

// The nearest of `palette` (least squared distance, lowest index on a tie).
int NearestEntry(std::span<const TRgb> palette, TRgb color);

// NearestEntry for many colours: the entries sorted by green, searched outwards from the colour's
// green until no closer entry can follow.
class TNearestEntry {
 public:
  explicit TNearestEntry(std::span<const TRgb> palette);
  int Find(TRgb color) const;

 private:
  struct TEntry {
    TRgb Color;
    int Index = 0;
  };
  std::vector<TEntry> byGreen_;
};

}  // namespace quillon
