/*
 * Hands out the document's frames in order, copying each frame's pixels; after the last one, Next
 * returns false until Rewind.
 */
#include "gif/document_frame_source.h"

namespace quillon {

bool TDocumentFrameSource::Next(std::vector<uint8_t>& pixels, uint16_t& delayCs) {
  if (next_ >= document_.Frames.Count()) return false;
  const TGIFSubImage& frame = *document_.Frames[next_++];
  pixels = frame.Pixels;
  delayCs = frame.ControlExtension ? frame.ControlExtension->Delay() : 0;
  return true;
}

}  // namespace quillon
