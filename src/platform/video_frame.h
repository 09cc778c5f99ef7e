#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/screen_pixels.h"

namespace quillon {

// Byte orders of 32-bit video pixels; the fourth byte is ignored.
enum class TVideoFormat { Bgrx, Rgbx };

// The latest picture of a video stream, read in place (the memory stays the stream's), and
// areas cut from it as blue, green, red, unused.
class TVideoFrame {
 public:
  // Points at a picture; `data` must stay readable until the next Show or Clear.
  void Show(const uint8_t* data, size_t stride, int width, int height, TVideoFormat format);
  void Clear() { *this = TVideoFrame(); }
  bool IsEmpty() const { return !data_; }
  int Width() const { return width_; }
  int Height() const { return height_; }

  // Copies w x h pixels from (x, y), in coordinates where the whole picture measures
  // viewWidth x viewHeight (the stream's logical size; the picture is sampled when its own size
  // differs). The part off the picture is black. Valid until the next copy.
  TScreenPixels CopyArea(int x, int y, int w, int h, int viewWidth, int viewHeight);

 private:
  const uint8_t* data_ = nullptr;
  size_t stride_ = 0;
  int width_ = 0;
  int height_ = 0;
  TVideoFormat format_ = TVideoFormat::Bgrx;
  std::vector<uint8_t> area_;
};

}  // namespace quillon
