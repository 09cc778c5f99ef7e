#pragma once

#include <cstdint>
#include <memory>

#include "shared/bitmap.h"

namespace quillon {

class TGIFImage;

// Keeps the one GIF document a recording builds, frame by frame, and hands it over when the
// recording ends.
class TGifAssembler {
 public:
  TGifAssembler();
  ~TGifAssembler();
  TGifAssembler(const TGifAssembler&) = delete;
  TGifAssembler& operator=(const TGifAssembler&) = delete;

  // Drops any document under construction and starts a new, empty one.
  void BeginDocument();

  // Adds the bitmap as a new frame with a delay of `delayMs` / 10 hundredths of a second (the
  // delay is taken modulo 65536 first); frame 0 also gets the endless-loop extension. Returns
  // the index of the new frame. Starts a document when none is under construction.
  int AppendFrame(const TBitmap& bitmap, int32_t delayMs);

  // Hands the document under construction over to the caller (none is left). The frames move
  // rather than being copied, so a long recording never needs its pixels twice. Returns null
  // when no document was under construction.
  std::unique_ptr<TGIFImage> TakeDocument();

  bool HasDocument() const { return document_ != nullptr; }

 private:
  std::unique_ptr<TGIFImage> document_;
};

}  // namespace quillon
