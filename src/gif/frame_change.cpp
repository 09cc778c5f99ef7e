// What changed between two pictures of a recording, and ways to store only that.

#include "gif/frame_change.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace quillon {

namespace {

const uint8_t* RowAt(const uint8_t* picture, int width, int x, int y) {
  return picture + size_t(y) * size_t(width) + size_t(x);
}

// The strings of an LZW table as an encoder builds it, cleared when its codes run out, the way
// the encoder does. Each code remembers the child it was last extended to, which settles most
// look-ups without probing.
class TStringDictionary {
 public:
  explicit TStringDictionary(int minCodeSize) : firstFree_((1 << minCodeSize) + 2) {
    slots_.assign(kSize, kFree);
    lastChild_.assign(kMaxCode + 1, kFree);
    used_.reserve(kMaxCode);
    nextCode_ = firstFree_;
  }

  // The code of prefix + pixel, or -1.
  int Find(uint32_t prefix, uint32_t pixel) {
    const uint32_t last = lastChild_[prefix];
    if ((last >> 12) == pixel) return int(last & 0xFFF);
    const uint32_t key = (prefix << 8) | pixel;
    for (uint32_t at = Hash(key);; at = (at + 1) & (kSize - 1)) {
      const uint32_t entry = slots_[at];
      if (entry == kFree) return -1;
      if ((entry >> 12) == key) {
        lastChild_[prefix] = (pixel << 12) | (entry & 0xFFF);
        return int(entry & 0xFFF);
      }
    }
  }
  // The encoder ends a string here: it adds prefix + pixel, or starts afresh when full.
  void Add(uint32_t prefix, uint32_t pixel) {
    if (nextCode_ >= kMaxCode) {
      for (const uint32_t at : used_) slots_[at] = kFree;
      used_.clear();
      std::fill_n(lastChild_.begin(), 256, kFree);
      nextCode_ = firstFree_;
      return;
    }
    const uint32_t key = (prefix << 8) | pixel;
    uint32_t at = Hash(key);
    while (slots_[at] != kFree) at = (at + 1) & (kSize - 1);
    const uint32_t code = uint32_t(nextCode_++);
    slots_[at] = (key << 12) | code;
    used_.push_back(at);
    lastChild_[prefix] = (pixel << 12) | code;
    lastChild_[code] = kFree;
  }

 private:
  static constexpr int kMaxCode = 4095;
  static constexpr int kBits = 14;
  static constexpr uint32_t kSize = 1u << kBits;
  static constexpr uint32_t kFree = 0xFFFFFFFF;
  static uint32_t Hash(uint32_t key) { return (key * 0x9E3779B1u) >> (32 - kBits); }

  const int firstFree_;
  int nextCode_;
  std::vector<uint32_t> slots_;
  std::vector<uint32_t> lastChild_;
  std::vector<uint32_t> used_;
};

}  // namespace

TPixelRect ChangedBounds(const TPicturePair& pictures) {
  const int width = pictures.Width;
  int left = width, right = -1, top = -1, bottom = -1;
  for (int y = 0; y < pictures.Height; ++y) {
    const uint8_t* before = RowAt(pictures.Previous, width, 0, y);
    const uint8_t* after = RowAt(pictures.Current, width, 0, y);
    if (std::memcmp(before, after, size_t(width)) == 0) continue;
    // Only the part outside the columns found so far needs a look.
    int first = 0;
    while (first < left && before[first] == after[first]) ++first;
    int last = width - 1;
    while (last > right && before[last] == after[last]) --last;
    left = std::min(left, first);
    right = std::max(right, last);
    if (top < 0) top = y;
    bottom = y;
  }
  if (top < 0) return {};
  return {left, top, right + 1, bottom + 1};
}

std::vector<uint8_t> ChangePixels(const TPicturePair& pictures, const TPixelRect& rect,
                                  int transparent, int minRun) {
  const size_t rowLength = size_t(rect.Width());
  std::vector<uint8_t> pixels(rowLength * size_t(rect.Height()));
  for (int y = rect.Top; y < rect.Bottom; ++y)
    std::memcpy(pixels.data() + size_t(y - rect.Top) * rowLength,
                RowAt(pictures.Current, pictures.Width, rect.Left, y), rowLength);
  if (transparent < 0) return pixels;

  const uint8_t t = uint8_t(transparent);
  size_t runStart = 0, runLength = 0, at = 0;
  const auto endRun = [&] {
    if (runLength >= size_t(minRun)) std::fill_n(pixels.begin() + long(runStart), runLength, t);
    runLength = 0;
  };
  for (int y = rect.Top; y < rect.Bottom; ++y) {
    const uint8_t* before = RowAt(pictures.Previous, pictures.Width, rect.Left, y);
    const uint8_t* after = RowAt(pictures.Current, pictures.Width, rect.Left, y);
    for (size_t x = 0; x < rowLength; ++x, ++at) {
      if (before[x] != after[x]) {
        endRun();
      } else if (runLength++ == 0) {
        runStart = at;
      }
    }
  }
  endRun();
  return pixels;
}

std::vector<uint8_t> LzwFriendlyPixels(const TPicturePair& pictures, const TPixelRect& rect,
                                       int transparent, int minRun, int minCodeSize) {
  // The run rule's choice stands wherever the encoder's strings leave the choice open.
  std::vector<uint8_t> pixels = ChangePixels(pictures, rect, transparent, minRun);
  if (pixels.empty()) return pixels;
  const uint32_t t = uint32_t(transparent);
  TStringDictionary dictionary(minCodeSize);
  const size_t rowLength = size_t(rect.Width());
  uint32_t prefix = pixels[0];  // the code of the current string
  size_t at = 1;
  for (int y = rect.Top; y < rect.Bottom; ++y) {
    const uint8_t* before = RowAt(pictures.Previous, pictures.Width, rect.Left, y);
    const uint8_t* after = RowAt(pictures.Current, pictures.Width, rect.Left, y);
    for (size_t x = y == rect.Top ? 1 : 0; x < rowLength; ++x, ++at) {
      uint32_t pixel = pixels[at];
      int code = dictionary.Find(prefix, pixel);
      if (code < 0 && before[x] == after[x]) {
        const uint32_t other = pixel == t ? after[x] : t;
        const int otherCode = dictionary.Find(prefix, other);
        if (otherCode >= 0) {
          pixel = other;
          code = otherCode;
        }
      }
      if (code >= 0) {
        prefix = uint32_t(code);
      } else {
        dictionary.Add(prefix, pixel);
        prefix = pixel;
      }
      pixels[at] = uint8_t(pixel);
    }
  }
  return pixels;
}

int UnusedIndex(const TPicturePair& pictures, const TPixelRect& rect, int limit) {
  std::array<bool, 256> used{};
  for (int y = rect.Top; y < rect.Bottom; ++y) {
    const uint8_t* row = RowAt(pictures.Current, pictures.Width, rect.Left, y);
    for (int x = 0; x < rect.Width(); ++x) used[row[x]] = true;
  }
  for (int i = 0; i < std::min(limit, 256); ++i)
    if (!used[size_t(i)]) return i;
  return -1;
}

}  // namespace quillon
