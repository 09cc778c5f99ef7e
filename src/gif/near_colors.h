#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "gif/gif_types.h"

namespace quillon {

// For each entry of a colour table, the other entries whose colours lie within a Euclidean
// distance, nearest first: what a lossy encoder may write in place of that entry. One entry (the
// transparent one) may be left out: it is nobody's neighbour and has none.
class TNearColors {
 public:
  // The cost of an entry that may not stand for another.
  static constexpr uint32_t kFar = UINT32_MAX;

  TNearColors(std::span<const TRgb> colors, int distance, int excluded = -1);

  // The distance an entry may move, squared.
  int SquaredDistance() const { return squaredDistance_; }
  // The entry left out, or -1.
  int Excluded() const { return excluded_; }
  std::span<const uint8_t> Of(uint8_t index) const {
    return std::span(entries_).subspan(starts_[index], starts_[index + 1] - starts_[index]);
  }
  // The squared distance of entry `written` from entry `wanted` when it may stand for it (0 for
  // the entry itself), else kFar.
  uint32_t Cost(uint8_t wanted, uint8_t written) const {
    return costs_[size_t(wanted) << 8 | written];
  }
  // The colour of an entry below the table's size.
  const TRgb& Color(uint8_t index) const { return colors_[index]; }

 private:
  int squaredDistance_ = 0;
  int excluded_ = -1;
  std::vector<TRgb> colors_;
  std::vector<uint8_t> entries_;
  std::vector<uint32_t> starts_ = std::vector<uint32_t>(257, 0);
  std::vector<uint32_t> costs_ = std::vector<uint32_t>(256 * 256, kFar);
};

}  // namespace quillon
