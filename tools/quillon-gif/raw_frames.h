#pragma once

#include <string>

#include "shared/bitmap.h"

namespace quillon::cli {

struct RawSize {
  int Width = 0;
  int Height = 0;
};

// "WxH", e.g. "1920x1080". Throws std::runtime_error with a message for the user.
RawSize ParseRawSize(const std::string& text);

// Raw RGB24 frames of one size read one after the other from a file descriptor until its end,
// as ffmpeg's `-f rawvideo -pix_fmt rgb24` writes them.
class RawFrameReader {
 public:
  // With `fullColor` frames keep their colours, as a full-colour capture does.
  RawFrameReader(int fd, RawSize size, bool fullColor);

  // The next frame as a capture tick gives it: 8 bits, each pixel the nearest colour of the
  // halftone palette, or 32 bits with full colour. False at the end of the input. Throws
  // std::runtime_error when the input ends inside a frame or cannot be read.
  bool Next(TBitmap& frame);

 private:
  int fd_;
  RawSize size_;
  bool fullColor_;
  std::vector<uint8_t> buffer_;
  std::vector<uint8_t> row_;  // one row as blue, green, red, unused
  size_t framesRead_ = 0;
};

}  // namespace quillon::cli
