#include "edit/still_ends.h"

#include <cstring>

namespace quillon {

namespace {

// Whether two frames show the same picture: full-colour pixels differ only in their colour bytes.
bool SamePicture(std::span<const uint8_t> a, std::span<const uint8_t> b, int bytesPerPixel) {
  if (a.size() != b.size()) return false;
  if (std::memcmp(a.data(), b.data(), a.size()) == 0) return true;
  if (bytesPerPixel != 4) return false;
  for (size_t i = 0; i < a.size(); i += 4)
    if (std::memcmp(a.data() + i, b.data() + i, 3) != 0) return false;
  return true;
}

std::vector<bool> WithoutStillEnds(TFrameSource& frames) {
  frames.Rewind();
  std::vector<uint8_t> previous;
  std::span<const uint8_t> current;
  uint16_t delay = 0;
  size_t count = 0;
  size_t first = SIZE_MAX;  // the frame before the first change
  size_t last = 0;          // the frame of the last change
  for (; frames.NextView(current, delay); ++count) {
    if (count > 0 && !SamePicture(previous, current, frames.BytesPerPixel())) {
      if (first == SIZE_MAX) first = count - 1;
      last = count;
    }
    previous.assign(current.begin(), current.end());
  }
  frames.Rewind();
  if (count == 0) return {};
  if (first == SIZE_MAX) first = last = count - 1;
  return KeepRange(count, first, last);
}

}  // namespace

TStillEndsCut::TStillEndsCut(TFrameSource& inner)
    : TFrameSelection(inner, WithoutStillEnds(inner)) {}

TFrameSource& WithStillEndsCut(TFrameSource& frames, bool cut,
                               std::unique_ptr<TFrameSource>& holder) {
  if (!cut) return frames;
  holder = std::make_unique<TStillEndsCut>(frames);
  return *holder;
}

}  // namespace quillon
