#pragma once

#include <chrono>
#include <functional>

#include "support/giflib_frames.h"
#include "support/program_folder.h"
#include "support/x_desktop.h"

namespace quillon::testing {

// Records as a person does: clicks Record at `button`, waits `length` (doing `meanwhile` first),
// clicks it again and waits for the save to finish. The new GIF in `folder`, as giflib reads it;
// a failure of the test case when none came.
GiflibAnimation RecordByHand(const TXDesktop& desktop, TPoint button,
                             std::chrono::milliseconds length, const TProgramFolder& folder,
                             const std::function<void()>& meanwhile = {});

}  // namespace quillon::testing
