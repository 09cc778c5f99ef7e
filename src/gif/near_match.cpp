#include "gif/near_match.h"

namespace quillon {

TNearMatch TNearMatcher::Longest(const TStringTree& tree, const TNearChoice& choice, size_t at,
                                 size_t count) {
  // Every pixel code the first pixel may be written as starts a walk down the tree.
  pending_.clear();
  const auto start = [&](uint8_t pixel) {
    const uint32_t cost = choice.Cost(at, pixel);
    if (cost != TNearColors::kFar) pending_.push_back({pixel, 1, cost});
  };
  const uint8_t wanted = choice.Wanted[at], other = choice.Others[at];
  start(wanted);
  for (const uint8_t near : choice.Near->Of(wanted)) start(near);
  if (other != wanted) {
    start(other);
    for (const uint8_t near : choice.Near->Of(other)) start(near);
  }

  TNearMatch best{wanted, 1, 0};
  while (!pending_.empty()) {
    const TStep step = pending_.back();
    pending_.pop_back();
    if (step.Length > best.Length || (step.Length == best.Length && step.Cost < best.Cost))
      best = {step.Code, step.Length, step.Cost};
    if (step.Length == count) continue;
    const size_t i = at + step.Length;
    for (uint32_t child = tree.FirstChild(step.Code); child != TStringTree::kNone;
         child = tree.NextSibling(child)) {
      const uint32_t cost = choice.Cost(i, tree.Pixel(child));
      if (cost != TNearColors::kFar) pending_.push_back({child, step.Length + 1, step.Cost + cost});
    }
  }
  return best;
}

}  // namespace quillon
