#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/screen_pixels.h"

namespace quillon {

// Byte orders of 32-bit video pixels; the fourth byte is ignored.
enum class TVideoFormat { Bgrx, Rgbx };

// The latest picture of a video stream, kept as blue, green, red, unused, and areas cut from it.
class TVideoFrame {
 public:
  void Store(const uint8_t* data, size_t stride, int width, int height, TVideoFormat format);
  bool IsEmpty() const { return width_ == 0; }
  int Width() const { return width_; }
  int Height() const { return height_; }

  // Copies w x h pixels from (x, y), in coordinates where the whole picture measures
  // viewWidth x viewHeight (the stream's logical size; the picture is sampled when its own size
  // differs). The part off the picture is black. Valid until the next copy.
  TScreenPixels CopyArea(int x, int y, int w, int h, int viewWidth, int viewHeight);

 private:
  std::vector<uint8_t> picture_;
  int width_ = 0;
  int height_ = 0;
  std::vector<uint8_t> area_;
};

}  // namespace quillon
