// What changed between two pictures of a recording, and ways to store only that.

#include "gif/frame_change.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>

#include "gif/lzw_string_table.h"

namespace quillon {

namespace {

const uint8_t* RowAt(const uint8_t* picture, int width, int x, int y) {
  return picture + size_t(y) * size_t(width) + size_t(x);
}

// How many of the first `limit` bytes agree, compared a word at a time.
size_t EqualLength(const uint8_t* a, const uint8_t* b, size_t limit) {
  size_t equal = 0;
  for (uint64_t wordA, wordB; equal + 8 <= limit; equal += 8) {
    std::memcpy(&wordA, a + equal, 8);
    std::memcpy(&wordB, b + equal, 8);
    if (wordA == wordB) continue;
    // The first differing byte is the lowest one in memory.
    const uint64_t differ = wordA ^ wordB;
    const int bit = std::endian::native == std::endian::little ? std::countr_zero(differ)
                                                               : std::countl_zero(differ);
    return equal + size_t(bit / 8);
  }
  while (equal < limit && a[equal] == b[equal]) ++equal;
  return equal;
}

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
  const TColorIndexMap& map = *pictures.Map;
  for (int y = rect.Top; y < rect.Bottom; ++y)
    std::transform(RowAt(pictures.Current, pictures.Width, rect.Left, y),
                   RowAt(pictures.Current, pictures.Width, rect.Right, y),
                   pixels.data() + size_t(y - rect.Top) * rowLength,
                   [&map](uint8_t pixel) { return map[pixel]; });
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
    for (size_t x = 0; x < rowLength;) {
      const size_t equal = EqualLength(before + x, after + x, rowLength - x);
      if (equal == 0) {
        endRun();
        ++x;
        continue;
      }
      if (runLength == 0) runStart = at + x;
      runLength += equal;
      x += equal;
    }
    at += rowLength;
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
  // The encoder's table as it grows over these pixels: strings are added and the table starts
  // afresh exactly as the encoder does it.
  const auto table = std::make_unique<TStringTable>();
  const int firstFree = (1 << std::max(minCodeSize, 2)) + 2;
  int nextCode = firstFree;
  const size_t rowLength = size_t(rect.Width());
  uint32_t prefix = pixels[0];  // the code of the current string
  size_t x = 1, y = size_t(rect.Top);
  for (size_t at = 1; at < pixels.size(); ++at, ++x) {
    if (x == rowLength) {
      x = 0;
      ++y;
    }
    // A run the table follows leaves no pixel to choose.
    const size_t taken = table->FollowRun(prefix, pixels.data() + at, pixels.size() - at);
    if (taken > 0) {
      at += taken - 1;
      x += taken - 1;
      y += x / rowLength;
      x %= rowLength;
      continue;
    }
    uint32_t pixel = pixels[at];
    uint32_t slot = 0;
    int code = table->Find(prefix, pixel, slot);
    const size_t offset = y * size_t(pictures.Width) + size_t(rect.Left) + x;
    if (code < 0 && pictures.Previous[offset] == pictures.Current[offset]) {
      const uint32_t other = pixel == t ? (*pictures.Map)[pictures.Current[offset]] : t;
      uint32_t otherSlot = 0;
      const int otherCode = table->Find(prefix, other, otherSlot);
      if (otherCode >= 0) {
        pixel = other;
        code = otherCode;
      }
    }
    if (code >= 0) {
      prefix = uint32_t(code);
    } else {
      if (nextCode >= kMaxLzwCode) {
        table->Clear();
        nextCode = firstFree;
      } else {
        table->Insert(slot, prefix, pixel, nextCode++);
      }
      prefix = pixel;
    }
    pixels[at] = uint8_t(pixel);
  }
  return pixels;
}

int UnusedIndex(const TPicturePair& pictures, const TPixelRect& rect, int limit) {
  std::array<bool, 256> used{};
  for (int y = rect.Top; y < rect.Bottom; ++y) {
    const uint8_t* row = RowAt(pictures.Current, pictures.Width, rect.Left, y);
    for (int x = 0; x < rect.Width(); ++x) used[(*pictures.Map)[row[x]]] = true;
  }
  for (int i = 0; i < std::min(limit, 256); ++i)
    if (!used[size_t(i)]) return i;
  return -1;
}

}  // namespace quillon
