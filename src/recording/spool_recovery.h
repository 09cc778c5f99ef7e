#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "recording/spool_file.h"

namespace quillon {

// A recording found in a spool at start-up.
struct TLeftOverRecording {
  std::string SpoolPath;
  size_t FrameCount = 0;  // complete frames in the spool
  int64_t StartTime = 0;  // seconds since 1970
};

// What the start-up does with the spools recordings left behind (a crash, a kill, a save that
// failed). For each spool in `folder` that no running recording holds, asks `saveIt`; yes hands
// the spool to `save`, which deletes it once saved; no deletes it. A spool cut before its first
// frame was complete is deleted without asking. A spool that cannot be read (damaged before its
// first frame, or of another format version) is never deleted: it is renamed aside, to its name +
// ".damaged-" (or
// ".other-version-") + the date and time, and `tell` gets one message for the user about it.
void RecoverLeftOverRecordings(const std::string& folder,
                               const std::function<bool(const TLeftOverRecording&)>& saveIt,
                               const std::function<void(TSpoolFile)>& save,
                               const std::function<void(const std::string&)>& tell = {});

}  // namespace quillon
