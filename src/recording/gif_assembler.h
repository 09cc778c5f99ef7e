#pragma once

#include <cstdint>
#include <memory>

#include "shared/bitmap.h"

namespace quillon {

class TGIFImage;

// The delay of a frame captured every `timerMs` milliseconds, in hundredths of a second: the
// timer is taken modulo 65536 first.
inline uint16_t CaptureDelayCs(int32_t timerMs) {
  return uint16_t(uint16_t(timerMs) / 10);
}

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

  // Adds the bitmap as a new frame shown for `delayCs` hundredths of a second; frame 0 also gets
  // the endless-loop extension. Returns the index of the new frame. Starts a document when none
  // is under construction.
  int AppendFrame(const TBitmap& bitmap, uint16_t delayCs);

  // Hands the document under construction over to the caller (none is left). The frames move
  // rather than being copied, so a long recording never needs its pixels twice. Returns null
  // when no document was under construction.
  std::unique_ptr<TGIFImage> TakeDocument();

  bool HasDocument() const { return document_ != nullptr; }

 private:
  std::unique_ptr<TGIFImage> document_;
};

}  // namespace quillon
