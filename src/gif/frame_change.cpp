// What changed between two pictures of a recording, and ways to store only that.

#include "gif/frame_change.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "gif/lzw_string_table.h"

namespace quillon {

namespace {

// Pixel (x, y) of a one-byte-per-pixel picture whose rows lie `width` bytes apart.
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
    // Little-endian machines keep the lowest address in the low bits, so trailing zero bits count
    // it; big-endian ones use leading zeros. Words first differing at byte 2 give a bit in 16..23,
    // so 2.
    const int bit = std::endian::native == std::endian::little ? std::countr_zero(differ)
                                                               : std::countl_zero(differ);
    return equal + size_t(bit / 8);
  }
  while (equal < limit && a[equal] == b[equal]) ++equal;
  return equal;
}

}  // namespace

TPixelRect ChangedRect(const uint8_t* before, const uint8_t* after, int width, int height,
                       int pixelBytes) {
  const size_t rowBytes = size_t(width) * size_t(pixelBytes);
  auto rowDiffers = [&](int y) {
    return std::memcmp(before + size_t(y) * rowBytes, after + size_t(y) * rowBytes, rowBytes) != 0;
  };
  int top = 0;
  while (top < height && !rowDiffers(top)) ++top;
  if (top == height) return {};
  // Bottom is exclusive; the upward scan needs no bound because row `top` is known to differ.
  int bottom = height;
  while (!rowDiffers(bottom - 1)) --bottom;

  // Column bounds in bytes: each row only needs checking outside what is known to change.
  size_t left = rowBytes, right = 0;
  // Left only shrinks and right only grows, so each memcmp covers just the bytes outside [left,
  // right).
  for (int y = top; y < bottom; ++y) {
    const uint8_t* a = before + size_t(y) * rowBytes;
    const uint8_t* b = after + size_t(y) * rowBytes;
    // The differing prefix holds a byte before `left`, so the byte scan stops inside it.
    if (left > 0 && std::memcmp(a, b, left) != 0) {
      size_t i = 0;
      while (a[i] == b[i]) ++i;
      left = i;
    }
    if (right < rowBytes && std::memcmp(a + right, b + right, rowBytes - right) != 0) {
      size_t i = rowBytes;
      while (a[i - 1] == b[i - 1]) --i;
      right = i;
    }
  }
  // Bytes become pixels with left rounded down and right up: pixelBytes 3 with bytes 7 to 10 gives
  // columns 2 to 4.
  const int x0 = int(left / size_t(pixelBytes));
  const int x1 = int((right + size_t(pixelBytes) - 1) / size_t(pixelBytes));
  return {x0, top, x1, bottom};
}

std::pair<size_t, size_t> DifferingBytes(const uint8_t* a, const uint8_t* b, size_t count) {
  // Once some byte is known to differ, the byte-by-byte scans below stop on it without a bound.
  if (std::memcmp(a, b, count) == 0) return {0, 0};
  // Count 20 with only byte 13 differing: first skips block 0..7, then steps to 13; end finds
  // block 12..19 unequal and steps down to 14, giving {13, 14}.
  size_t first = 0, end = count;
  while (first + 8 <= count && std::memcmp(a + first, b + first, 8) == 0) first += 8;
  while (a[first] == b[first]) ++first;
  while (end >= first + 8 && std::memcmp(a + end - 8, b + end - 8, 8) == 0) end -= 8;
  while (a[end - 1] == b[end - 1]) --end;
  return {first, end};
}

bool EqualInside(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int width,
                 const TPixelRect& rect) {
  for (int y = rect.Top; y < rect.Bottom; ++y)
    if (std::memcmp(RowAt(a.data(), width, rect.Left, y), RowAt(b.data(), width, rect.Left, y),
                    size_t(rect.Width())) != 0)
      return false;
  return true;
}

TChangePixels ChangePixels(const TPicturePair& pictures, const TPixelRect& rect, int transparent,
                           int minRun) {
  const size_t rowLength = size_t(rect.Width());
  TChangePixels result;
  std::vector<uint8_t>& opaque = result.Opaque;
  // Output rows are packed rect width apart, and every pixel goes through the colour map.
  opaque.resize(rowLength * size_t(rect.Height()));
  const TColorIndexMap& map = *pictures.Map;
  for (int y = rect.Top; y < rect.Bottom; ++y)
    std::transform(RowAt(pictures.Current, pictures.Width, rect.Left, y),
                   RowAt(pictures.Current, pictures.Width, rect.Right, y),
                   opaque.data() + size_t(y - rect.Top) * rowLength,
                   [&map](uint8_t pixel) { return map[pixel]; });
  if (transparent < 0) return result;

  // Each run of unchanged pixels goes transparent in one form and stays the other choice in the
  // second.
  result.Transparent = opaque;
  result.Others = opaque;
  const uint8_t t = uint8_t(transparent);
  // `at` is the offset of the current rectangle row in the packed output; runs are not closed at a
  // row's end, so one can carry on into the next row.
  size_t runStart = 0, runLength = 0, at = 0;
  const auto endRun = [&] {
    // A run of one colour that a changed pixel of that colour goes on is part of a longer run of
    // one index: it is cut by transparency only when four times as long.
    size_t needed = size_t(minRun);
    if (runLength > 0) {
      const uint8_t color = opaque[runStart];
      const size_t end = runStart + runLength;
      const bool goesOn = (runStart > 0 && opaque[runStart - 1] == color) ||
                          (end < opaque.size() && opaque[end] == color);
      // With minRun 3 such a run needs 12 pixels.
      if (goesOn && RunLength(opaque.data() + runStart, runLength, color) == runLength) needed *= 4;
    }
    // The run is set to the transparent index in only one of the two copies, chosen by its length.
    std::vector<uint8_t>& target = runLength >= needed ? result.Transparent : result.Others;
    std::fill_n(target.begin() + long(runStart), runLength, t);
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
      // Only a new run takes a start, so equal stretches meeting across words or rows join into
      // one.
      if (runLength == 0) runStart = at + x;
      runLength += equal;
      x += equal;
    }
    at += rowLength;
  }
  endRun();
  return result;
}

std::vector<TRgb> OwnTable(TChangePixels& change, int& transparent, std::span<const TRgb> colors,
                           int globalBits) {
  const bool withTransparent = transparent >= 0;
  std::array<size_t, 256> uses{};
  // Only the form that will be written is counted, and the transparent index gets no use of its
  // own.
  for (const uint8_t pixel : withTransparent ? change.Transparent : change.Opaque) ++uses[pixel];
  if (withTransparent) uses[size_t(transparent)] = 0;
  std::vector<int> written;
  for (int index = 0; index < 256; ++index)
    if (uses[size_t(index)] > 0) written.push_back(index);
  const size_t entries = written.size() + (withTransparent ? 1 : 0);
  // With globalBits 8 at most 32 entries fit; 5 entries round up to 8 and then need at least 512
  // pixels.
  const size_t pixels = withTransparent ? change.Transparent.size() : change.Opaque.size();
  // A small frame does not earn its table back.
  if (entries > size_t(1) << std::max(globalBits - 3, 0) || pixels < 64 * std::bit_ceil(entries))
    return {};
  // A pixel index outside the given colours gives no table.
  if (std::any_of(written.begin(), written.end(),
                  [&](int i) { return size_t(i) >= colors.size(); }))
    return {};

  // Stable, so equally used indices keep ascending order.
  std::stable_sort(written.begin(), written.end(),
                   [&](int a, int b) { return uses[size_t(a)] > uses[size_t(b)]; });
  // Every index not written, the old transparent one included, renumbers to the slot right after
  // the colours.
  const uint8_t newTransparent = uint8_t(written.size());
  std::array<uint8_t, 256> renumber;
  renumber.fill(newTransparent);
  std::vector<TRgb> table;
  for (const int index : written) {
    renumber[size_t(index)] = uint8_t(table.size());
    table.push_back(colors[size_t(index)]);
  }
  if (withTransparent) {
    table.push_back({0, 0, 0});
    transparent = newTransparent;
    change.Opaque.clear();
  }
  // Without transparency the renumber default is never hit, as every opaque pixel's index is among
  // those written.
  for (std::vector<uint8_t>* pixels : {&change.Opaque, &change.Transparent, &change.Others})
    for (uint8_t& pixel : *pixels) pixel = renumber[pixel];
  return table;
}

int UnusedIndex(const TPicturePair& pictures, const TPixelRect& rect, int limit) {
  // Marks the file indices the pixels map to, not the picture's own values.
  std::array<bool, 256> used{};
  for (int y = rect.Top; y < rect.Bottom; ++y) {
    const uint8_t* row = RowAt(pictures.Current, pictures.Width, rect.Left, y);
    for (int x = 0; x < rect.Width(); ++x) used[(*pictures.Map)[row[x]]] = true;
  }
  // The lowest free index wins: pixels mapping to 0, 1 and 3 with limit 8 give 2.
  for (int i = 0; i < std::min(limit, 256); ++i)
    if (!used[size_t(i)]) return i;
  return -1;
}

}  // namespace quillon
