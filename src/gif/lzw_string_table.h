#pragma once

#include <cstdint>
#include <cstring>

namespace quillon {

// The largest code of a GIF LZW table; the encoder starts afresh before it would need it.
inline constexpr int kMaxLzwCode = 4095;

// The strings of the current LZW table, keyed by (prefix code << 8) | pixel. Open addressing with
// linear probing in a table four times the largest number of strings, so a free slot always ends
// a probe and probes stay short.
class TStringTable {
 public:
  TStringTable() {
    std::memset(slots_, 0xFF, sizeof slots_);
    std::memset(lastChild_, 0xFF, sizeof lastChild_);
  }

  // The code of the string, or -1 with `slot` left at the free slot where it would go. Each code
  // remembers the child it was last extended to, which settles most look-ups in runs and repeated
  // patterns without probing.
  int Find(uint32_t prefix, uint32_t pixel, uint32_t& slot) {
    const uint32_t last = lastChild_[prefix];
    if ((last >> 12) == pixel) return int(last & 0xFFF);
    const uint32_t key = (prefix << 8) | pixel;
    uint32_t at = (key * 0x9E3779B1u) >> (32 - kBits);
    for (;;) {
      const uint32_t entry = slots_[at];
      if (entry == kFree) {
        slot = at;
        return -1;
      }
      if ((entry >> 12) == key) {
        lastChild_[prefix] = (pixel << 12) | (entry & 0xFFF);
        return int(entry & 0xFFF);
      }
      at = (at + 1) & (kSize - 1);
    }
  }
  void Insert(uint32_t slot, uint32_t prefix, uint32_t pixel, int code) {
    slots_[slot] = (((prefix << 8) | pixel) << 12) | uint32_t(code);
    used_[count_++] = uint16_t(slot);
    lastChild_[prefix] = (pixel << 12) | uint32_t(code);
    lastChild_[code] = kFree;
  }
  void Clear() {
    for (int i = 0; i < count_; ++i) slots_[used_[i]] = kFree;
    count_ = 0;
    // Codes from the first free one on are forgotten with their strings; each is reset when it is
    // assigned again. The pixel codes stay and lose their children here.
    std::memset(lastChild_, 0xFF, sizeof(uint32_t) * 256);
  }

 private:
  static constexpr int kBits = 14;
  static constexpr uint32_t kSize = 1u << kBits;
  static constexpr uint32_t kFree = 0xFFFFFFFF;
  uint32_t slots_[kSize];
  uint16_t used_[kMaxLzwCode + 1];
  uint32_t lastChild_[kMaxLzwCode + 1];
  int count_ = 0;
};

}  // namespace quillon
