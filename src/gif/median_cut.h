#pragma once

#include <span>
#include <vector>

#include "gif/color_histogram.h"

namespace quillon {

// What k-means moves the boxes' means on: the exact colours, or the coarse cells the cut worked on
// when there were many colours (the exact colours when there were few).
enum class TKMeansOn { ExactColors, CutCells };

// At most `count` colours that stand for weighted colours beside the `fixed` ones, which every
// colour may also take. Colours equal to a fixed one need no entry; when the others number at
// most `count` they are the result exactly. Otherwise the colours are cut into `count` boxes,
// always the box with the largest weighted squared error, where the cut leaves the least; the
// boxes' weighted means are then refined by up to `rounds` rounds of k-means on `on`.
std::vector<TRgb> MedianCutPalette(std::span<const TWeightedColor> colors, int count,
                                   std::span<const TRgb> fixed, int rounds, TKMeansOn on);

// The nearest of `palette` (least squared distance, lowest index on a tie).
int NearestEntry(std::span<const TRgb> palette, TRgb color);

// NearestEntry for many colours in a palette of up to 256. Colour space is cut into 16^3 cells;
// a cell, the first time a colour falls in it, lists the entries that can be nearest to some
// colour in it (those no farther from the cell than the farthest corner of the entry whose
// farthest corner is nearest), closest first, so a search stops at the first entry that lies
// farther from the cell than the best so far. One thread at a time.
class TNearestEntry {
 public:
  explicit TNearestEntry(std::span<const TRgb> palette);
  int Find(TRgb color) const;

 private:
  struct TCandidate {
    TRgb Color;
    uint8_t Index = 0;
    int Reach = 0;  // the least squared distance from the entry to any colour of the cell
  };
  // Lists the candidates of cell `key` at the end of candidates_.
  void ListCell(size_t key) const;

  std::vector<TCandidate> entries_;  // each colour once, at its lowest index
  mutable std::vector<TCandidate> candidates_;
  // Per cell, where its candidates start (UINT32_MAX before the first search in it) and end.
  mutable std::vector<uint32_t> cellStart_, cellEnd_;
};

}  // namespace quillon
