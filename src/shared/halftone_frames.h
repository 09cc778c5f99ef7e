#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quillon {

// Maps captured frames one after another onto the halftone palette, redoing only the pixels that
// changed since the previous frame: on a screen most of a frame is what it was a tick ago, and
// the mapping costs more than finding what changed.
class THalftoneFrames {
 public:
  // Maps `height` rows of `width` blue, green, red, unused pixels (`stride` bytes apart) into
  // `indices` (`indexStride` bytes apart). Unless Forget() was called since, `indices` must hold
  // what the previous call of the same size wrote there.
  void Map(const uint8_t* bgrx, size_t stride, int width, int height, uint8_t* indices,
           size_t indexStride);

  // The next frame is mapped whole (its indices were changed or reallocated elsewhere).
  void Forget();

 private:
  int width_ = 0, height_ = 0;
  // The pixels of the previous frame, row after row without padding.
  std::vector<uint32_t> previous_;
};

}  // namespace quillon
