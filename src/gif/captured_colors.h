#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "gif/gif_format.h"
#include "gif/gif_types.h"

namespace quillon {

// The colours a part of a frame was captured in, kept beside its palette indices so that a lossy
// save counts the error it adds to them rather than to the reduced colours.
class TCapturedColors {
 public:
  // `rect` of a picture `width` pixels wide given 4 bytes a pixel (blue, green, red, unused);
  // nothing when the picture does not hold it.
  TCapturedColors(std::span<const uint8_t> picture, int width, const TPixelRect& rect);

  // The colours of `rect`, rows from the top; empty when it does not lie inside the part kept.
  std::vector<TRgb> Inside(const TPixelRect& rect) const;

 private:
  TPixelRect rect_;
  std::vector<TRgb> colors_;
};

}  // namespace quillon
