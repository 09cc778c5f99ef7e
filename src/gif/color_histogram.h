#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "shared/rgb.h"

namespace quillon {

// A colour with how much it counts.
struct TWeightedColor {
  TRgb Color;
  int64_t Weight = 0;
};

// Weights summed per exact colour (24 bits), in an open-addressing table that grows as colours
// come in.
class TColorHistogram {
 public:
  TColorHistogram();

  // `color` holds blue in bits 0-7, green in 8-15, red in 16-23, as a 32-bit capture reads.
  void Add(uint32_t color, int64_t weight);
  size_t ColorCount() const { return count_; }
  // Every colour with a weight above zero, in no particular order.
  std::vector<TWeightedColor> Colors() const;

 private:
  struct TSlot {
    uint32_t Key = 0;  // colour + 1; 0 marks an empty slot
    int64_t Weight = 0;
  };
  void Grow();

  std::vector<TSlot> slots_;
  size_t count_ = 0;
};

}  // namespace quillon
