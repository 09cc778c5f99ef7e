#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "gif/lzw_string_table.h"
#include "gif/near_colors.h"
#include "shared/rgb.h"

namespace quillon {

// The strings of the current LZW table as a tree: a code's children are its strings one pixel
// longer, so a lossy encoder can walk every string the next pixels may be written as.
class TStringTree {
 public:
  static constexpr uint16_t kNone = 0xFFFF;

  TStringTree() {
    first_.fill(kNone);
    for (uint32_t pixel = 0; pixel < 256; ++pixel) pixel_[pixel] = root_[pixel] = uint8_t(pixel);
  }

  void Insert(uint32_t prefix, uint8_t pixel, int code) {
    prefix_[size_t(code)] = uint16_t(prefix);
    pixel_[size_t(code)] = pixel;
    root_[size_t(code)] = root_[prefix];
    first_[size_t(code)] = kNone;
    next_[size_t(code)] = first_[prefix];
    first_[prefix] = uint16_t(code);
  }
  // Takes back the last string inserted, a child of `prefix`.
  void RemoveLast(uint32_t prefix) { first_[prefix] = next_[first_[prefix]]; }
  // Only the pixel codes lose their children: later codes are set again when assigned.
  void Clear() { std::fill_n(first_.begin(), 256, kNone); }

  uint32_t Prefix(uint32_t code) const { return prefix_[code]; }
  uint8_t Pixel(uint32_t code) const { return pixel_[code]; }
  uint8_t FirstPixel(uint32_t code) const { return root_[code]; }
  uint32_t FirstChild(uint32_t code) const { return first_[code]; }
  uint32_t NextSibling(uint32_t code) const { return next_[code]; }

 private:
  std::array<uint16_t, kMaxLzwCode + 1> prefix_{};
  std::array<uint8_t, kMaxLzwCode + 1> pixel_{};
  std::array<uint8_t, kMaxLzwCode + 1> root_{};
  std::array<uint16_t, kMaxLzwCode + 1> first_{};
  std::array<uint16_t, kMaxLzwCode + 1> next_{};
};

// What pixel i may be written as: Wanted[i], Others[i], or an entry Near either that lies
// within Limits[i].
struct TNearChoice {
  const uint8_t* Wanted;
  const uint8_t* Others;
  const TNearColors* Near;
  uint32_t ColorCount;     // entries from here on are never written
  const uint32_t* Limits;  // the squared distance each pixel may move
  // The colour each pixel was captured in, or null. The reduction already moved it to its
  // entry: an entry on the far side of the captured colour adds less error than the distance
  // between the two entries.
  const TRgb* Captured;

  // The squared colour error writing `pixel` at i adds; TNearColors::kFar when it may not be
  // written there.
  uint32_t Cost(size_t i, uint8_t pixel) const {
    if (pixel >= ColorCount) return TNearColors::kFar;
    const uint32_t toWanted = Near->Cost(Wanted[i], pixel), toOther = Near->Cost(Others[i], pixel);
    const uint32_t moved = std::min(toWanted, toOther);
    if (moved > Limits[i]) return TNearColors::kFar;
    if (!Captured || moved == 0) return moved;
    const TRgb& captured = Captured[i];
    const uint8_t own = toWanted <= toOther ? Wanted[i] : Others[i];
    const int added =
        ColorDistance(captured, Near->Color(pixel)) - ColorDistance(captured, Near->Color(own));
    return uint32_t(std::max(added, 0));
  }
  // Whether `pixel` at i is not the wanted index but moves the pixel nowhere: the other choice,
  // or an entry of the same colour.
  bool IsSwap(size_t i, uint8_t pixel) const {
    return pixel != Wanted[i] &&
           std::min(Near->Cost(Wanted[i], pixel), Near->Cost(Others[i], pixel)) == 0;
  }
};

// How far each pixel of a picture of `width` may move, squared. Error hides where a picture is
// busy and shows where it is smooth: a pixel may move about as far as its neighbours differ
// from it (the second most different of four, so that one edge does not count), from a fifth
// of the whole distance up to all of it. A pixel that is the excluded entry of `near` stands
// for its other choice; `others` holds one for every pixel.
std::vector<uint32_t> MoveLimits(const TNearColors& near, std::span<const uint8_t> pixels,
                                 std::span<const uint8_t> others, int width);

// A string of the table the next pixels may be written as.
struct TNearMatch {
  uint32_t Code = 0;
  size_t Length = 0;
  uint64_t Cost = 0;  // the squared colour error summed over its pixels
};

// Finds a long string of the tree that pixels at .. at + count - 1 may be written as: the one
// of the best worth among those it looks at, the exact string among them; `count` is at least 1.
class TNearMatcher {
 public:
  TNearMatch Longest(const TStringTree& tree, const TNearChoice& choice, size_t at, size_t count);

 private:
  struct TStep {
    uint32_t Code;
    uint32_t Length;
    uint64_t Cost;
    uint32_t Swaps;  // pixels written as the other choice though the wanted one fits as well
  };
  std::vector<TStep> pending_;
};

}  // namespace quillon
