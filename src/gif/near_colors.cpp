/*
 * Precomputes, for each of the first 256 colours, the other colours within `distance`, nearest
 * first, in one flat list that starts_ indexes per colour. The squared distance of each such pair
 * is kept in costs_ under the key (a << 8) | b. The excluded index, indices past the count and a
 * distance of zero or less get empty lists.
 */
#include "gif/near_colors.h"

#include <algorithm>
#include <utility>

#include "shared/rgb.h"

namespace quillon {

TNearColors::TNearColors(std::span<const TRgb> colors, int distance, int excluded) {
  const size_t count = std::min<size_t>(colors.size(), 256);
  const int limit = distance * distance;
  squaredDistance_ = limit;
  excluded_ = excluded;
  colors_.assign(colors.begin(), colors.begin() + long(count));
  std::vector<std::pair<int, uint8_t>> near;
  for (size_t a = 0; a < 256; ++a) {
    starts_[a] = uint32_t(entries_.size());
    costs_[a << 8 | a] = 0;
    if (a >= count || int(a) == excluded || distance <= 0) continue;
    near.clear();
    for (size_t b = 0; b < count; ++b) {
      if (b == a || int(b) == excluded) continue;
      const int d = ColorDistance(colors[a], colors[b]);
      if (d <= limit) near.emplace_back(d, uint8_t(b));
    }
    std::sort(near.begin(), near.end());
    for (const auto& [d, b] : near) {
      entries_.push_back(b);
      costs_[a << 8 | b] = uint32_t(d);
    }
  }
  starts_[256] = uint32_t(entries_.size());
}

}  // namespace quillon
