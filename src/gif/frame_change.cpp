// What changed between two pictures of a recording, and ways to store only that.

#include "gif/frame_change.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "gif/lzw_string_table.h"

namespace quillon {

namespace {

const uint8_t* RowAt(const uint8_t* picture, int width, int x, int y) {
  return picture + size_t(y) * size_t(width) + size_t(x);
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
  // The encoder's table as it grows over these pixels: strings are added and the table starts
  // afresh exactly as the encoder does it.
  const auto table = std::make_unique<TStringTable>();
  const int firstFree = (1 << std::max(minCodeSize, 2)) + 2;
  int nextCode = firstFree;
  const size_t rowLength = size_t(rect.Width());
  uint32_t prefix = pixels[0];  // the code of the current string
  size_t at = 1;
  for (int y = rect.Top; y < rect.Bottom; ++y) {
    const uint8_t* before = RowAt(pictures.Previous, pictures.Width, rect.Left, y);
    const uint8_t* after = RowAt(pictures.Current, pictures.Width, rect.Left, y);
    for (size_t x = y == rect.Top ? 1 : 0; x < rowLength; ++x, ++at) {
      uint32_t pixel = pixels[at];
      uint32_t slot = 0;
      int code = table->Find(prefix, pixel, slot);
      if (code < 0 && before[x] == after[x]) {
        const uint32_t other = pixel == t ? after[x] : t;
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
