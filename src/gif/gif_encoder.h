#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "gif/gif_stream.h"
#include "gif/gif_types.h"

namespace quillon {

class TNearColors;

// Cuts bytes into GIF data sub-blocks: a size byte 1..255 and that many bytes. Every sub-block but
// the last is full; no empty sub-block is ever written.
class TGIFWriter {
 public:
  explicit TGIFWriter(TStream& target) : target_(target) {}
  TGIFWriter(const TGIFWriter&) = delete;
  TGIFWriter& operator=(const TGIFWriter&) = delete;

  void WriteByte(uint8_t value) {
    buffer_[next_++] = value;
    if (next_ == 256) Flush();
  }
  size_t Write(const uint8_t* data, size_t count);
  // Writes the pending bytes as one sub-block (nothing when none are pending). Fails with "Stream
  // write error" when the target takes less than the sub-block.
  void Flush();

 private:
  TStream& target_;
  uint8_t buffer_[256];
  int next_ = 1;
};

// Writes one frame's image data: the minimum code size, the data sub-blocks and the 0x00
// terminator, compressed with LZW. `minCodeSize` below 2 is raised to 2; every pixel must be below
// `colorCount` ("Color not in color table" otherwise). `pixels` holds width x height indices, rows
// from the top.
void EncodeImageData(TStream& target, int minCodeSize, int colorCount,
                     std::span<const uint8_t> pixels, int width, int height);

// The same where pixel i may also be written as others[i]: the encoder takes others[i]
// where only that lets its current string go on, so its strings get longer, and leaves the index
// it wrote in `pixels`. A choice not below `colorCount` is not taken. With `near` (lossy: the
// picture changes by at most near's distance), an entry near either choice may be written too, and
// each code is the longest string of the table the next pixels may be written as, one that moves
// pixels further needing to be longer; `others` may then be `pixels` itself. With `captured`,
// the colour each pixel was captured in (one for every pixel), a string's error is what it adds
// to those colours; the distance still bounds how far a pixel moves from its choices.
void EncodeImageData(TStream& target, int minCodeSize, int colorCount, std::span<uint8_t> pixels,
                     std::span<const uint8_t> others, int width, int height,
                     const TNearColors* near = nullptr, std::span<const TRgb> captured = {});

}  // namespace quillon
