/*
 * Keeps copies of composed states at frames that are multiples of a spacing, within a byte budget,
 * in a map ordered by frame. Offer thins the copies by doubling the spacing until a new one fits,
 * and AtOrBefore finds the nearest copy at or before a frame.
 */
#include "player/key_canvases.h"

namespace quillon {

size_t TComposeState::Bytes() const {
  size_t bytes = Composite.Bits().size() + (Mask ? Mask->Bytes() : 0);
  if (HasSaved) bytes += Saved.Bits().size() + (SavedMask ? SavedMask->Bytes() : 0);
  return bytes;
}

void TKeyCanvases::Clear() {
  kept_.clear();
  bytes_ = 0;
  spacing_ = kFirstSpacing;
}

void TKeyCanvases::Offer(int index, const TComposeState& state) {
  if (index <= 0 || index % spacing_ != 0 || kept_.contains(index)) return;
  const size_t size = state.Bytes();
  if (size > Budget) return;
  // With spacing 8 and copies at 8, 16 and 24, doubling to 16 drops 8 and 24. An offer at 40 is
  // then refused, since 40 is not a multiple of 16.
  while (bytes_ + size > Budget) {
    spacing_ *= 2;
    for (auto key = kept_.begin(); key != kept_.end();) {
      if (key->first % spacing_ == 0) {
        ++key;
        continue;
      }
      bytes_ -= key->second.Bytes();
      key = kept_.erase(key);
    }
    if (index % spacing_ != 0) return;
  }
  // Made whole before it is kept: a copy that cannot get its memory is not kept at all.
  TComposeState copy{state.Composite, state.Mask, state.HasSaved, {}, {}};
  if (state.HasSaved) {
    copy.Saved = state.Saved;
    copy.SavedMask = state.SavedMask;
  }
  kept_.emplace(index, std::move(copy));
  bytes_ += size;
}

const TComposeState* TKeyCanvases::AtOrBefore(int index, int& keyIndex) const {
  // upper_bound finds the first copy after index, so the copy before it is at or before index.
  auto key = kept_.upper_bound(index);
  if (key == kept_.begin()) return nullptr;
  --key;
  keyIndex = key->first;
  return &key->second;
}

}  // namespace quillon
