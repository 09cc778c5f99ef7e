#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "recording/recorder.h"

namespace quillon {

// A recording found in a spool at start-up.
struct TLeftOverRecording {
  std::string SpoolPath;
  size_t FrameCount = 0;  // complete frames in the spool
  int64_t StartTime = 0;  // seconds since 1970
};

// What the start-up does with the spools recordings left behind (a crash, a kill, a save that
// failed). For each spool in `folder` that no running recording holds, asks `saveIt`; yes saves
// it through `recorder` (with its settings and outputs) to the path `outputPath` gives, and the
// spool is deleted once saved; no deletes it. A spool without one complete frame is deleted
// without asking. Returns the results of the saves.
std::vector<TRecordingResult> RecoverLeftOverRecordings(
    const std::string& folder, TRecorder& recorder,
    const std::function<bool(const TLeftOverRecording&)>& saveIt,
    const std::function<std::string()>& outputPath);

}  // namespace quillon
