#include "library/gif_frame_writer.h"

#include <exception>

#include "gif/gif_image.h"

namespace quillon {

bool WriteFrameAsGif(const TBitmap& frame, const std::string& fileName) {
  try {
    TGIFImage document;
    document.ColorReduction = TReductionMode::Quantize;
    document.DitherMode = TDitherMode::FloydSteinberg;
    document.AddFrame(frame);
    document.WriteToFile(fileName);
    return true;
  } catch (const std::exception&) {
    // GIFException, or a failure of the bitmap or the file system: the export has no effect.
    return false;
  }
}

}  // namespace quillon
