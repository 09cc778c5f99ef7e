#include "gif/near_match.h"

namespace quillon {

TNearMatch TNearMatcher::Longest(const TStringTree& tree, const TNearChoice& choice, size_t at,
                                 size_t count) {
  // Every pixel code the first pixel may be written as starts a walk down the tree.
  pending_.clear();
  const auto step = [&](uint32_t code, size_t i, const TStep& from) {
    const uint8_t pixel = tree.Pixel(code);
    const uint32_t cost = choice.Cost(i, pixel);
    if (cost == TNearColors::kFar) return;
    // Writing the other choice only because it is free mixes the two forms in the table's
    // strings: it counts as a pixel less.
    const bool swap = cost == 0 && pixel != choice.Wanted[i];
    pending_.push_back({code, from.Length + 1, from.Cost + cost, from.Swaps + (swap ? 1u : 0u)});
  };
  const uint8_t wanted = choice.Wanted[at], other = choice.Others[at];
  const TStep none{0, 0, 0, 0};
  step(wanted, at, none);
  for (const uint8_t near : choice.Near->Of(wanted)) step(near, at, none);
  if (other != wanted) {
    step(other, at, none);
    for (const uint8_t near : choice.Near->Of(other)) step(near, at, none);
  }

  TNearMatch best;
  const int64_t unit = std::max<int64_t>(choice.Near->SquaredDistance(), 1);
  int64_t bestScore = INT64_MIN;
  while (!pending_.empty()) {
    const TStep from = pending_.back();
    pending_.pop_back();
    // A pixel moved by the full distance counts for three pixels less: strings that move
    // pixels further must be that much longer.
    const int64_t score =
        (int64_t(from.Length) - int64_t(from.Swaps)) * unit - 3 * int64_t(from.Cost);
    if (score > bestScore || (score == bestScore && from.Cost < best.Cost)) {
      best = {from.Code, from.Length, from.Cost};
      bestScore = score;
    }
    if (from.Length == count) continue;
    for (uint32_t child = tree.FirstChild(from.Code); child != TStringTree::kNone;
         child = tree.NextSibling(child))
      step(child, at + from.Length, from);
  }
  return best;
}

}  // namespace quillon
