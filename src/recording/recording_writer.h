#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "recording/recorder_options.h"
#include "recording/spool_file.h"

namespace quillon {

// How one save of a recording ended.
enum class TRecordingOutcome {
  Saved,            // the GIF was written to Path
  NothingRecorded,  // stopped before the first frame: no file was written
  Failed,           // optimising or writing failed; no file (old or new) was left at Path
  Cancelled,        // stopped on request: no file was written and the spool is kept
};

struct TRecordingResult {
  TRecordingOutcome Outcome = TRecordingOutcome::NothingRecorded;
  // The GIF's path: for Saved the name it took, else the path asked for (empty for
  // NothingRecorded).
  std::string Path;
  std::string Reason;  // for Failed: what went wrong, ready to show to the user
  int FrameCount = 0;  // frames in the recording (those its spool kept)
  // For Saved with Output steps: what they did, as "10 fps, 75 % scale: 9.6 MB", and whether the
  // file is over the size it was to fit.
  std::string Summary{};
  bool OverBudget = false;
};

// What a save reports and obeys while it runs.
struct TWriteControl {
  // 0..100 at multiples of 5, on the saving thread.
  std::function<void(int percent)> Progress;
  // Once set (from any thread) the save stops at the next frame it reads.
  const std::atomic<bool>* Cancel = nullptr;
};

// Writes the frames of `spool` as a GIF to `path`, reduced by the options' mode and optimised
// with their flags. A saved or empty spool is deleted; one that failed or was cancelled stays
// for the next start to offer.
TRecordingResult WriteRecording(TSpoolFile& spool, const TRecorderOptions& options,
                                const std::string& path, const TWriteControl& control = {});

}  // namespace quillon
