#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace quillon {

// The largest code of a GIF LZW table; the encoder starts afresh before it would need it.
inline constexpr int kMaxLzwCode = 4095;

// The strings of the table that are runs of one pixel. Such strings are prefixes of each other,
// so each pixel's runs are one chain of codes, of lengths 1 (the pixel's own code) to Longest.
class TRunCodes {
 public:
  TRunCodes() {
    for (uint32_t pixel = 0; pixel < 256; ++pixel) {
      chains_[pixel].assign(1, uint16_t(pixel));
      length_[pixel] = 1;
      pixel_[pixel] = uint8_t(pixel);
    }
  }

  bool IsRunOf(uint32_t code, uint32_t pixel) const {
    return length_[code] != 0 && pixel_[code] == pixel;
  }
  size_t Length(uint32_t code) const { return length_[code]; }
  size_t Longest(uint32_t pixel) const { return chains_[pixel].size(); }
  uint32_t Code(uint32_t pixel, size_t length) const { return chains_[pixel][length - 1]; }

  // The table gave `code` to prefix + pixel.
  void Added(uint32_t prefix, uint32_t pixel, int code) {
    const bool run = IsRunOf(prefix, pixel);
    length_[code] = run ? uint16_t(length_[prefix] + 1) : 0;
    pixel_[code] = uint8_t(pixel);
    if (run) chains_[pixel].push_back(uint16_t(code));
  }
  // Codes from the first free one on are forgotten; each is set again when it is assigned.
  void Clear() {
    for (std::vector<uint16_t>& chain : chains_) chain.resize(1);
  }

 private:
  std::array<std::vector<uint16_t>, 256> chains_;
  std::array<uint16_t, kMaxLzwCode + 1> length_{};
  std::array<uint8_t, kMaxLzwCode + 1> pixel_{};
};

// How many of the first `limit` pixels equal `pixel`, up to the first that does not.
inline size_t RunLength(const uint8_t* pixels, size_t limit, uint8_t pixel) {
  const uint64_t pattern = 0x0101010101010101ull * pixel;
  size_t taken = 0;
  for (uint64_t word; taken + 8 <= limit; taken += 8) {
    std::memcpy(&word, pixels + taken, 8);
    if (word != pattern) break;
  }
  while (taken < limit && pixels[taken] == pixel) ++taken;
  return taken;
}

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
    runs_.Added(prefix, pixel, code);
    slots_[slot] = (((prefix << 8) | pixel) << 12) | uint32_t(code);
    used_[count_++] = uint16_t(slot);
    lastChild_[prefix] = (pixel << 12) | uint32_t(code);
    lastChild_[code] = kFree;
  }
  void Clear() {
    runs_.Clear();
    for (int i = 0; i < count_; ++i) slots_[used_[i]] = kFree;
    count_ = 0;
    // Codes from the first free one on are forgotten with their strings; each is reset when it is
    // assigned again. The pixel codes stay and lose their children here.
    std::memset(lastChild_, 0xFF, sizeof(uint32_t) * 256);
  }

  // When the string `prefix` is a run of pixels[0], it grows along the run's codes as far as the
  // next `count` pixels and the table go, as a look-up per pixel would take it: returns how many
  // pixels it took (0 when it took none) and leaves `prefix` at the longer string. Only for
  // pixels below the clear code, which are codes of their own.
  size_t FollowRun(uint32_t& prefix, const uint8_t* pixels, size_t count) const {
    const uint32_t pixel = pixels[0];
    if (!runs_.IsRunOf(prefix, pixel)) return 0;
    const size_t length = runs_.Length(prefix);
    const size_t room = std::min(runs_.Longest(pixel) - length, count);
    if (room == 0) return 0;
    const size_t taken = RunLength(pixels, room, uint8_t(pixel));
    prefix = runs_.Code(pixel, length + taken);
    return taken;
  }

 private:
  static constexpr int kBits = 14;
  static constexpr uint32_t kSize = 1u << kBits;
  static constexpr uint32_t kFree = 0xFFFFFFFF;
  uint32_t slots_[kSize];
  uint16_t used_[kMaxLzwCode + 1];
  uint32_t lastChild_[kMaxLzwCode + 1];
  int count_ = 0;
  TRunCodes runs_;
};

}  // namespace quillon
