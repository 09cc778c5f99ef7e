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
  TNearColors(std::span<const TRgb> colors, int distance, int excluded = -1);

  std::span<const uint8_t> Of(uint8_t index) const {
    return std::span(entries_).subspan(starts_[index], starts_[index + 1] - starts_[index]);
  }

 private:
  std::vector<uint8_t> entries_;
  std::vector<uint32_t> starts_ = std::vector<uint32_t>(257, 0);
};

}  // namespace quillon
