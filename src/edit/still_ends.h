#pragma once

#include <memory>

#include "edit/frame_selection.h"

namespace quillon {

// The frames of another source without its still ends: of the leading frames that show the same
// picture as the frame after them only the last is kept, so that the animation starts just before
// the first change, and the frames after the last change are left out. A source with no change
// at all keeps its last frame. Reads the source once to find the ends.
class TStillEndsCut : public TFrameSelection {
 public:
  explicit TStillEndsCut(TFrameSource& inner);
};

// `frames` itself, or when `cut` is set its frames without their still ends, held in `holder`.
TFrameSource& WithStillEndsCut(TFrameSource& frames, bool cut,
                               std::unique_ptr<TFrameSource>& holder);

}  // namespace quillon
