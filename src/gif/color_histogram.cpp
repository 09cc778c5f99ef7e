/*
 * Sums weights per 24-bit colour in an open-addressing table with linear probing. The table starts
 * at 4096 slots and doubles, so its size stays a power of two and a mask replaces the modulo. Keys
 * are colour + 1, so a zero key marks an empty slot.
 */
#include "gif/color_histogram.h"

namespace quillon {

namespace {

size_t Hash(uint32_t key) {
  // Multiplies to mix the bits and drops the low 8, so the mask takes mixed bits.
  return size_t((key * 0x9E3779B1u) >> 8);
}

}  // namespace

TColorHistogram::TColorHistogram() : slots_(1 << 12) {}

void TColorHistogram::Add(uint32_t color, int64_t weight) {
  // The top 8 bits are dropped, and black (0) becomes key 1.
  const uint32_t key = (color & 0xFFFFFF) + 1;
  const size_t mask = slots_.size() - 1;
  for (size_t at = Hash(key) & mask;; at = (at + 1) & mask) {
    TSlot& slot = slots_[at];
    if (slot.Key == key) {
      slot.Weight += weight;
      return;
    }
    if (slot.Key == 0) {
      slot = {key, weight};
      // Kept at most half full, so a search ends soon.
      if (++count_ * 2 > slots_.size()) Grow();
      return;
    }
  }
}

void TColorHistogram::Grow() {
  std::vector<TSlot> old(slots_.size() * 2);
  old.swap(slots_);
  const size_t mask = slots_.size() - 1;
  for (const TSlot& slot : old) {
    if (slot.Key == 0) continue;
    size_t at = Hash(slot.Key) & mask;
    while (slots_[at].Key != 0) at = (at + 1) & mask;
    slots_[at] = slot;
  }
}

std::vector<TWeightedColor> TColorHistogram::Colors() const {
  std::vector<TWeightedColor> colors;
  colors.reserve(count_);
  for (const TSlot& slot : slots_) {
    // Slots whose summed weight is zero or below are left out, but ColorCount still counts them.
    if (slot.Key == 0 || slot.Weight <= 0) continue;
    const uint32_t color = slot.Key - 1;
    colors.push_back({{uint8_t(color >> 16), uint8_t(color >> 8), uint8_t(color)}, slot.Weight});
  }
  return colors;
}

}  // namespace quillon
