#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "gif/gif_types.h"

namespace quillon {

// The frames of one recording, all of one size, read in order from the first; the save may read
// them more than once (Rewind). Pixels are indices into the source's palette (the halftone
// palette unless the source has its own), one byte each, rows from the top, Width() * Height()
// of them. A full-colour source gives 4 bytes a pixel instead (blue, green, red, unused); the
// save reads it only through a reduction to a palette.
class TFrameSource {
 public:
  virtual ~TFrameSource() = default;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual size_t FrameCount() const = 0;
  virtual void Rewind() = 0;
  // The next frame and its delay in hundredths of a second; false after the last one.
  virtual bool Next(std::vector<uint8_t>& pixels, uint16_t& delayCs) = 0;
  // Next without a copy where the source holds the frame: the pixels stay valid until the next
  // call.
  virtual bool NextView(std::span<const uint8_t>& pixels, uint16_t& delayCs);
  // 1 for palette indices, 4 for full colour.
  virtual int BytesPerPixel() const { return 1; }
  // The colours the indices stand for, one table for the whole recording; every index a frame
  // uses is below its size.
  virtual std::span<const TRgb> Palette() const;
  // The colours of the frame Next gave last when it has a table of its own (up to 256 entries),
  // which its indices then stand for; empty when it uses Palette().
  virtual std::span<const TRgb> FramePalette() const { return {}; }
  // The full colours (4 bytes a pixel, as a full-colour source gives them) that the indices of
  // the frame Next gave last were reduced from, when the source keeps them; empty otherwise.
  virtual std::span<const uint8_t> FrameColors() const { return {}; }

 private:
  std::vector<uint8_t> viewed_;  // what NextView gives where the source has no frame to lend
};

}  // namespace quillon
