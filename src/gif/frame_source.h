#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quillon {

// The frames of one recording, all of one size, read in order from the first; the save may read
// them more than once (Rewind). Pixels are indices into the halftone palette, one byte each,
// rows from the top, Width() * Height() of them.
class TFrameSource {
 public:
  virtual ~TFrameSource() = default;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual size_t FrameCount() const = 0;
  virtual void Rewind() = 0;
  // The next frame and its delay in hundredths of a second; false after the last one.
  virtual bool Next(std::vector<uint8_t>& pixels, uint16_t& delayCs) = 0;
};

}  // namespace quillon
