#pragma once

#include <stdexcept>
#include <string>

#include "shared/gif_error.h"

namespace quillon {

// The one error of the GIF codec: what failed and on which frame; what() is its text for a
// person.
class GIFException : public std::runtime_error {
 public:
  explicit GIFException(TGifErrorKind kind, int frame = -1, std::string detail = {})
      : GIFException(TGifError{kind, frame, std::move(detail)}) {}
  explicit GIFException(TGifError error)
      : std::runtime_error(GifErrorText(error)), error_(std::move(error)) {}

  const TGifError& Error() const { return error_; }
  // The same failure placed on `frame`, unless it already names one or is a failure to write,
  // which concerns the file rather than the frame being written.
  GIFException AtFrame(int frame) const {
    TGifError placed = error_;
    const bool writing =
        placed.Kind == TGifErrorKind::StreamWrite || placed.Kind == TGifErrorKind::FileSystem;
    if (placed.Frame < 0 && !writing) placed.Frame = frame;
    return GIFException(std::move(placed));
  }

 private:
  TGifError error_;
};

}  // namespace quillon
