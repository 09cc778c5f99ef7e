#pragma once

#include <cstdint>
#include <string>

#include "gif/gif_types.h"
#include "gif/output_steps.h"
#include "shared/frame_delay.h"
#include "shared/safe_replace.h"

namespace quillon {

// What a recording is saved with.
struct TRecorderOptions {
  // The capture period, in milliseconds.
  int32_t TimerMs = kDefaultTimerMs;
  TOptimizationFlags Flags = 0;  // the optimisation steps
  std::string OutputPath;        // where Finish writes the GIF
  // The colour reduction: Windows256 keeps the captures' halftone frames; any other mode keeps
  // full colour and reduces it at the save.
  TReductionMode Reduction = TReductionMode::Windows256;
  // A recording never replaces a file: when OutputPath is taken by the time the GIF is complete,
  // it goes under the next free name, which the result's Path then gives.
  TPublish Publish = TPublish::NextFreeName;
  bool CutStillEnds = false;  // saved without the still frames at the start and the end
  // What the save does to make the file smaller, and the size it must fit.
  TOutputSteps Output{};
};

}  // namespace quillon
