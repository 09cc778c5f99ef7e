#pragma once

#include <cstddef>
#include <map>
#include <optional>

#include "player/playback_gif.h"
#include "shared/bitmap.h"

namespace quillon {

// What composing has built up to some frame: enough to go on composing from there.
struct TComposeState {
  TBitmap Composite;
  // Set points: nothing opaque covers them. None while the animation has shown no transparency.
  std::optional<TFrameMask> Mask;
  // The picture a frame disposed of by restoring gives back, once one was kept.
  bool HasSaved = false;
  TBitmap Saved;
  std::optional<TFrameMask> SavedMask;

  size_t Bytes() const;
};

// Copies of the composed picture at frames spread evenly over the animation, as many as a budget
// of bytes holds: a seek backwards goes on from the nearest copy before it rather than from the
// first frame. The copies are every Spacing() frames; when the next one does not fit, the spacing
// doubles and every other copy goes.
class TKeyCanvases {
 public:
  size_t Budget = 0;

  void Clear();
  // Offered after composing frame `index`; kept when it falls on the spacing and fits.
  void Offer(int index, const TComposeState& state);
  // The copy nearest before or at `index`, and its frame; nullptr when there is none.
  const TComposeState* AtOrBefore(int index, int& keyIndex) const;

  size_t Bytes() const { return bytes_; }
  int Spacing() const { return spacing_; }

 private:
  static constexpr int kFirstSpacing = 8;
  std::map<int, TComposeState> kept_;
  size_t bytes_ = 0;
  int spacing_ = kFirstSpacing;
};

}  // namespace quillon
