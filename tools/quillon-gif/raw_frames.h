#pragma once

#include <string>

#include "shared/bitmap.h"

namespace quillon::cli {

struct RawSize {
  int width = 0;
  int height = 0;
};

// "WxH", e.g. "1920x1080". Throws std::runtime_error with a message for the user.
RawSize ParseRawSize(const std::string& text);

// Raw RGB24 frames of one size read one after the other from a file descriptor until its end,
// as ffmpeg's `-f rawvideo -pix_fmt rgb24` writes them.
class RawFrameReader {
 public:
  RawFrameReader(int fd, RawSize size);

  // The next frame as the screen capture gives it (32 bits: blue, green, red, unused); false at
  // the end of the input. Throws std::runtime_error when the input ends inside a frame or cannot
  // be read.
  bool Next(TBitmap& frame);

 private:
  int fd_;
  RawSize size_;
  std::vector<uint8_t> buffer_;
  size_t framesRead_ = 0;
};

}  // namespace quillon::cli
