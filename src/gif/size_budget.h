#pragma once

#include <cstdint>
#include <string>

#include "gif/frame_source.h"
#include "gif/output_steps.h"
#include "gif/recording_save.h"

namespace quillon {

struct TOutputResult {
  std::string Path;         // where the file went; empty when none was written
  uint64_t Bytes = 0;       // its size
  TOutputSteps Used;        // the steps the save took (its own choice under a budget)
  bool OverBudget = false;  // no step reached the budget
  // What was done in words, as "10 fps, 75 % scale: 9.6 MB"; with a budget that could not be
  // met, that it was not.
  std::string Summary;
};

// Saves `frames` (as a recording keeps them: halftone indices, or full colour for `mode`) through
// the steps. With a budget the steps are chosen, cheapest in quality first, from estimates on a
// sample of the frames; the file is made in memory and written only once it fits. When even the
// strongest steps do not fit, the smallest file is written when `writeOverBudget` (a recording is
// never lost) and nothing otherwise; the result says so either way. Throws as SaveRecording does.
TOutputResult SaveOutput(TFrameSource& frames, TReductionMode mode, const TOutputSteps& steps,
                         const TSaveOptions& options, const std::string& fileName, TPublish publish,
                         bool writeOverBudget);

}  // namespace quillon
