/*
 * Builds a palette by median cut. The colours, or their 5-5-5 cells when there are many, are split
 * again and again, each time in the box with the largest weighted squared error at the point that
 * leaves the least. Each box's weighted mean then becomes an entry, and rounds of k-means refine
 * those means. TSums carries the weight, the sums and the sums of squares, so a box's error and
 * mean come without revisiting its colours; Cut finds the right half's sums by subtraction.
 * TNearestEntry speeds up the k-means searches by listing, for each colour cell, only the entries
 * that can be nearest.
 */
#include "gif/median_cut.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <unordered_set>

namespace quillon {

namespace {

// Beyond this many colours the cut works on 5-5-5 cells, each the weighted mean of its colours:
// the boxes come out the same within a cell's width, in far less time.
constexpr size_t kMostColorsCut = 1 << 15;

struct TSums {
  double Weight = 0;
  std::array<double, 3> Sum{};
  std::array<double, 3> Square{};

  void Add(const TWeightedColor& c) {
    const double w = double(c.Weight);
    const std::array<double, 3> v{double(c.Color.R), double(c.Color.G), double(c.Color.B)};
    Weight += w;
    for (int i = 0; i < 3; ++i) {
      Sum[i] += w * v[i];
      Square[i] += w * v[i] * v[i];
    }
  }
  double Error(int channel) const {
    // Weighted squared error along one channel is the sum of squares minus the squared sum over
    // the weight. Example: weight 1 at 0 and weight 1 at 10 give 100 - 100/2 = 50.
    return Weight > 0 ? Square[channel] - Sum[channel] * Sum[channel] / Weight : 0;
  }
  double Error() const { return Error(0) + Error(1) + Error(2); }
  TRgb Mean() const {
    const auto channel = [&](int i) {
      // This divides by Weight, so callers use it only where the weight is positive; the result is
      // rounded and clamped to 0-255.
      return uint8_t(std::clamp(std::lround(Sum[i] / Weight), 0L, 255L));
    };
    return {channel(0), channel(1), channel(2)};
  }
};

TSums Total(std::span<const TWeightedColor> colors) {
  TSums sums;
  for (const TWeightedColor& c : colors) sums.Add(c);
  return sums;
}

uint8_t Channel(TRgb color, int channel) {
  return channel == 0 ? color.R : channel == 1 ? color.G : color.B;
}

struct TBox {
  size_t Begin = 0, End = 0;
  TSums Sums;
};

// Splits `box` where the two halves' errors add up to the least, along its widest channel.
std::pair<TBox, TBox> Cut(std::vector<TWeightedColor>& colors, const TBox& box) {
  int axis = 0;
  // The axis is the channel with the largest error, with the earliest channel winning a tie.
  for (int i = 1; i < 3; ++i)
    if (box.Sums.Error(i) > box.Sums.Error(axis)) axis = i;
  const auto first = colors.begin() + std::ptrdiff_t(box.Begin);
  const auto last = colors.begin() + std::ptrdiff_t(box.End);
  // Sorting only the box's range keeps each box a contiguous slice of `colors`, which is what
  // Begin and End rely on.
  std::sort(first, last, [axis](const TWeightedColor& a, const TWeightedColor& b) {
    return Channel(a.Color, axis) < Channel(b.Color, axis);
  });
  TSums left;
  // Because best starts just past Begin, a box whose colours all share the axis value still splits
  // after its first colour.
  size_t best = box.Begin + 1;
  double bestError = INFINITY;
  for (size_t at = box.Begin; at + 1 < box.End; ++at) {
    left.Add(colors[at]);
    // Only between different values of the channel.
    if (Channel(colors[at].Color, axis) == Channel(colors[at + 1].Color, axis)) continue;
    TSums right;
    // The right half's sums are the box totals minus the left half's, so the scan stays linear.
    right.Weight = box.Sums.Weight - left.Weight;
    for (int i = 0; i < 3; ++i) {
      right.Sum[i] = box.Sums.Sum[i] - left.Sum[i];
      right.Square[i] = box.Sums.Square[i] - left.Square[i];
    }
    const double error = left.Error() + right.Error();
    if (error < bestError) {
      bestError = error;
      best = at + 1;
    }
  }
  const std::span<const TWeightedColor> all(colors);
  return {{box.Begin, best, Total(all.subspan(box.Begin, best - box.Begin))},
          {best, box.End, Total(all.subspan(best, box.End - best))}};
}

std::vector<TWeightedColor> Cells(std::span<const TWeightedColor> colors) {
  // Each cell is keyed by the top five bits of each channel: red 200 (binary 11001000) goes to red
  // field 25.
  std::vector<TSums> cells(1 << 15);
  for (const TWeightedColor& c : colors)
    cells[size_t((c.Color.R >> 3) << 10 | (c.Color.G >> 3) << 5 | (c.Color.B >> 3))].Add(c);
  std::vector<TWeightedColor> result;
  for (const TSums& cell : cells)
    if (cell.Weight > 0) result.push_back({cell.Mean(), int64_t(cell.Weight)});
  return result;
}

}  // namespace

int NearestEntry(std::span<const TRgb> palette, TRgb color) {
  // An empty palette returns 0.
  int best = 0, bestDistance = INT_MAX;
  for (size_t i = 0; i < palette.size(); ++i) {
    const int distance = ColorDistance(palette[i], color);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = int(i);
    }
  }
  return best;
}

namespace {

constexpr int kCellBits = 4, kCellWidth = 256 >> kCellBits;
constexpr uint32_t kUnlisted = UINT32_MAX;

// The least and the most squared distance along one channel from `value` to the cell's span.
std::pair<int, int> ChannelReach(int value, int low) {
  const int high = low + kCellWidth - 1;
  // Example for a cell spanning 16-31: the value 10 is 6 away at the nearest and 21 away at the
  // farthest, which gives 36 and 441.
  const int nearest = value < low ? low - value : value > high ? value - high : 0;
  const int farthest = std::max(value - low, high - value);
  return {nearest * nearest, farthest * farthest};
}

}  // namespace

TNearestEntry::TNearestEntry(std::span<const TRgb> palette)
    : cellStart_(size_t(1) << (3 * kCellBits), kUnlisted),
      cellEnd_(size_t(1) << (3 * kCellBits), 0) {
  // A repeated colour never wins: the first entry of that colour does.
  std::unordered_set<uint32_t> seen;
  // Only the first 256 entries are read, since indices are kept in a byte; the packed key finds
  // repeats of a colour.
  for (size_t i = 0; i < std::min<size_t>(palette.size(), 256); ++i)
    if (seen.insert(uint32_t(palette[i].R) << 16 | uint32_t(palette[i].G) << 8 | palette[i].B)
            .second)
      entries_.push_back({palette[i], uint8_t(i), 0});
}

void TNearestEntry::ListCell(size_t key) const {
  constexpr size_t kMask = (1 << kCellBits) - 1;
  // This recovers the cell's lowest corner from its 12-bit key; each cell is 16 values wide in
  // every channel.
  const int r = int(key >> (2 * kCellBits)) * kCellWidth,
            g = int((key >> kCellBits) & kMask) * kCellWidth, b = int(key & kMask) * kCellWidth;
  int bound = INT_MAX;
  const size_t start = candidates_.size();
  for (const TCandidate& entry : entries_) {
    const auto [nr, fr] = ChannelReach(entry.Color.R, r);
    const auto [ng, fg] = ChannelReach(entry.Color.G, g);
    const auto [nb, fb] = ChannelReach(entry.Color.B, b);
    candidates_.push_back({entry.Color, entry.Index, nr + ng + nb});
    // The bound is the smallest worst-case distance any entry has to this cell. Every colour in
    // the cell lies within that distance of some entry, so an entry whose nearest reach is beyond
    // it can never win.
    bound = std::min(bound, fr + fg + fb);
  }
  const auto first = candidates_.begin() + std::ptrdiff_t(start);
  candidates_.erase(std::remove_if(first, candidates_.end(),
                                   [bound](const TCandidate& c) { return c.Reach > bound; }),
                    candidates_.end());
  std::sort(candidates_.begin() + std::ptrdiff_t(start), candidates_.end(),
            [](const TCandidate& a, const TCandidate& b) {
              // On equal reach the lower index comes first, which lets Find keep the lowest index
              // on a tie.
              return a.Reach != b.Reach ? a.Reach < b.Reach : a.Index < b.Index;
            });
  cellStart_[key] = uint32_t(start);
  cellEnd_[key] = uint32_t(candidates_.size());
}

int TNearestEntry::Find(TRgb color) const {
  // The cell comes from the top 4 bits of each channel: (200, 40, 255) falls in cell 12, 2, 15.
  const size_t key = size_t(color.R >> (8 - kCellBits)) << (2 * kCellBits) |
                     size_t(color.G >> (8 - kCellBits)) << kCellBits | (color.B >> (8 - kCellBits));
  // Cells are listed the first time a colour falls in them, and candidates_ keeps growing for the
  // object's lifetime.
  if (cellStart_[key] == kUnlisted) ListCell(key);
  int best = 0, bestDistance = INT_MAX;
  for (uint32_t at = cellStart_[key], end = cellEnd_[key]; at < end; ++at) {
    const TCandidate& c = candidates_[at];
    // Entries further on lie at least this far from every colour of the cell.
    if (c.Reach > bestDistance) break;
    const int distance = ColorDistance(c.Color, color);
    // On equal distance the lower palette index wins, the same as in NearestEntry.
    if (distance < bestDistance || (distance == bestDistance && c.Index < best)) {
      bestDistance = distance;
      best = c.Index;
    }
  }
  return best;
}

std::vector<TRgb> MedianCutPalette(std::span<const TWeightedColor> colors, int count,
                                   std::span<const TRgb> fixed, int rounds, TKMeansOn on) {
  const auto key = [](TRgb c) { return uint32_t(c.R) << 16 | uint32_t(c.G) << 8 | c.B; };
  std::unordered_set<uint32_t> fixedKeys;
  for (TRgb c : fixed) fixedKeys.insert(key(c));
  std::vector<TWeightedColor> free;
  for (const TWeightedColor& c : colors)
    if (c.Weight > 0 && !fixedKeys.count(key(c.Color))) free.push_back(c);
  if (count <= 0) return {};
  if (free.size() <= size_t(count)) {
    std::vector<TRgb> exact;
    for (const TWeightedColor& c : free) exact.push_back(c.Color);
    return exact;
  }
  std::vector<TWeightedColor> cells;
  // Above 32768 free colours the cut works on cells, while `free` stays intact for k-means on
  // ExactColors.
  if (free.size() > kMostColorsCut) cells = Cells(free);
  std::vector<TWeightedColor>& cut = cells.empty() ? free : cells;

  std::vector<TBox> boxes{{0, cut.size(), Total(cut)}};
  while (boxes.size() < size_t(count)) {
    // The value boxes.size() marks that no box was found; only boxes with more than one colour and
    // a positive error can be cut.
    size_t widest = boxes.size();
    double widestError = 0;
    for (size_t i = 0; i < boxes.size(); ++i)
      if (boxes[i].End - boxes[i].Begin > 1 && boxes[i].Sums.Error() > widestError) {
        widestError = boxes[i].Sums.Error();
        widest = i;
      }
    // The loop stops early when no box can be split, so fewer than `count` entries may come out.
    if (widest == boxes.size()) break;
    auto [low, high] = Cut(cut, boxes[widest]);
    boxes[widest] = low;
    boxes.push_back(high);
  }
  // The fixed colours take the first entries, so colours can join them in k-means, but the loop
  // below never moves them.
  std::vector<TRgb> palette(fixed.begin(), fixed.end());
  for (const TBox& box : boxes) palette.push_back(box.Sums.Mean());

  // k-means: every colour joins its nearest entry, the free entries move to their members' mean.
  const std::span<const TWeightedColor> points = on == TKMeansOn::ExactColors ? free : cut;
  for (int round = 0; round < rounds; ++round) {
    std::vector<TSums> members(palette.size());
    const TNearestEntry nearest(palette);
    for (const TWeightedColor& c : points) members[size_t(nearest.Find(c.Color))].Add(c);
    bool moved = false;
    // An entry with no members keeps its colour.
    for (size_t i = fixed.size(); i < palette.size(); ++i) {
      if (members[i].Weight <= 0) continue;
      const TRgb mean = members[i].Mean();
      moved = moved || !(mean == palette[i]);
      palette[i] = mean;
    }
    // The rounds stop early once a round moves no entry.
    if (!moved) break;
  }
  // Only the computed entries are returned, without the fixed colours in front.
  return {palette.begin() + std::ptrdiff_t(fixed.size()), palette.end()};
}

}  // namespace quillon
