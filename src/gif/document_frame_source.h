#pragma once

#include "gif/frame_source.h"
#include "gif/gif_image.h"

namespace quillon {

// The frames of a document the recorder built, as a recording to save: each frame's pixels (in
// such a document they index the halftone palette) and the delay of its control block. The
// document must stay unchanged while it is read.
class TDocumentFrameSource : public TFrameSource {
 public:
  explicit TDocumentFrameSource(const TGIFImage& document) : document_(document) {}

  int Width() const override { return document_.Width(); }
  int Height() const override { return document_.Height(); }
  size_t FrameCount() const override { return size_t(document_.Frames.Count()); }
  void Rewind() override { next_ = 0; }
  bool Next(std::vector<uint8_t>& pixels, uint16_t& delayCs) override;

 private:
  const TGIFImage& document_;
  int next_ = 0;
};

}  // namespace quillon
