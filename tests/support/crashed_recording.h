#pragma once

#include <string>

namespace quillon::testing {

// Leaves in `folder` the spool of a recording a crash cut short: `frames` halftone pictures of
// `width` x `height`, noise (slow to save) where `noisy`, else a few still tones.
void LeaveACrashedRecording(const std::string& folder, int frames, int width, int height,
                            bool noisy);

}  // namespace quillon::testing
