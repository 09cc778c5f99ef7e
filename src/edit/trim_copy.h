#pragma once

#include <optional>
#include <string>

#include "edit/gif_frames.h"
#include "shared/safe_replace.h"

namespace quillon {

// The frames `first` to `last` of a GIF written without encoding them again: the picture at
// `first` as one whole frame in the file's own global colours, then the later frames' blocks as
// the file holds them, which draw over the same pictures as before. Nothing is written, and
// nothing is returned, when the file does not allow it: the picture at `first` has a colour the
// global table lacks or a point left uncovered, that frame is not kept when the next is drawn, or
// a kept frame's data is cut short. Returns the path the file took.
std::optional<std::string> TrimByCopying(TGifFrames& original, size_t first, size_t last,
                                         const std::string& output, TPublish publish);

}  // namespace quillon
