#include "gif/near_match.h"

#include <algorithm>

namespace quillon {

namespace {

// The look-up is bounded, so that a large distance over a noisy picture stays about as quick as
// the exact encoder: walks start at the nearest entries only, and the tree is visited at most
// this often plus twice the length of the best string found.
constexpr size_t kNearestStarts = 32;
constexpr size_t kVisits = 32;

// A pixel moves at most as far as this many times its neighbours' difference, squared (so 1.4
// times the distance), and at least the whole distance over this, squared.
constexpr uint32_t kBusyFactor = 2;
constexpr uint32_t kSmoothShare = 5 * 5;

}  // namespace

std::vector<uint32_t> MoveLimits(const TNearColors& near, std::span<const uint8_t> pixels,
                                 std::span<const uint8_t> others, int width) {
  const uint32_t whole = uint32_t(near.SquaredDistance());
  std::vector<uint32_t> limits(pixels.size(), whole);
  if (width <= 0) return limits;
  const int excluded = near.Excluded();
  const auto color = [&](size_t i) { return int(pixels[i]) == excluded ? others[i] : pixels[i]; };
  const size_t w = size_t(width), rows = pixels.size() / w;
  for (size_t y = 0, i = 0; y < rows; ++y)
    for (size_t x = 0; x < w; ++x, ++i) {
      const uint8_t own = color(i);
      uint32_t first = 0, second = 0;
      const auto look = [&](size_t j) {
        const uint32_t cost = std::min(near.Cost(own, color(j)), whole);
        second = std::max(second, std::min(first, cost));
        first = std::max(first, cost);
      };
      if (x > 0) look(i - 1);
      if (x + 1 < w) look(i + 1);
      if (y > 0) look(i - w);
      if (y + 1 < rows) look(i + w);
      limits[i] = std::clamp(kBusyFactor * second, whole / kSmoothShare, whole);
    }
  return limits;
}

TNearMatch TNearMatcher::Longest(const TStringTree& tree, const TNearChoice& choice, size_t at,
                                 size_t count) {
  pending_.clear();
  const auto step = [&](uint32_t code, size_t i, const TStep& from) {
    const uint8_t pixel = tree.Pixel(code);
    const uint32_t cost = choice.Cost(i, pixel);
    if (cost == TNearColors::kFar) return;
    // Writing the other choice only because it is free mixes the two forms in the table's
    // strings: it counts as a pixel less.
    const bool swap = cost == 0 && choice.IsSwap(i, pixel);
    pending_.push_back({code, from.Length + 1, from.Cost + cost, from.Swaps + (swap ? 1u : 0u)});
  };
  // Walks start at the pixel codes the first pixel may be written as (a near one only when it
  // leads on), the wanted pixel's last so that its walk comes first. Codes from the colour count
  // on are strings, not pixels.
  const TStep none{0, 0, 0, 0};
  const auto start = [&](uint8_t own) {
    const std::span<const uint8_t> near = choice.Near->Of(own);
    for (const uint8_t entry : near.first(std::min(near.size(), kNearestStarts)))
      if (entry < choice.ColorCount && tree.FirstChild(entry) != TStringTree::kNone)
        step(entry, at, none);
    if (own < choice.ColorCount) step(own, at, none);
  };
  const uint8_t wanted = choice.Wanted[at], other = choice.Others[at];
  if (other != wanted) start(other);
  start(wanted);

  TNearMatch best;
  const int64_t unit = std::max<int64_t>(choice.Near->SquaredDistance(), 1);
  int64_t bestScore = INT64_MIN;
  for (size_t visits = 0; !pending_.empty() && visits < kVisits + 2 * best.Length; ++visits) {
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
    // The child with the wanted pixel is visited first.
    const size_t i = at + from.Length;
    uint32_t exact = TStringTree::kNone;
    for (uint32_t child = tree.FirstChild(from.Code); child != TStringTree::kNone;
         child = tree.NextSibling(child)) {
      if (tree.Pixel(child) == choice.Wanted[i])
        exact = child;
      else
        step(child, i, from);
    }
    if (exact != TStringTree::kNone) step(exact, i, from);
  }
  return best;
}

}  // namespace quillon
