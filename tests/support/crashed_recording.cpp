/*
 * Feeds a TRecorder a series of 8-bit frames that use the halftone palette. The recorder then goes
 * out of scope without being stopped, which leaves its spool in `folder` for crash-recovery tests.
 */
#include "crashed_recording.h"

#include <cstdint>

#include "recording/recorder.h"
#include "shared/halftone_palette.h"

namespace quillon::testing {

void LeaveACrashedRecording(const std::string& folder, int frames, int width, int height,
                            bool noisy) {
  TRecorder crashed;  // destroyed without a stop, as at a crash: the spool stays
  crashed.SpoolFolder = folder;
  // Turning frame dropping off makes every frame given to the recorder reach the spool.
  crashed.DropFramesWhenBehind = false;
  TBitmap frame(width, height, TPixelFormat::Pf8);
  frame.SetPalette({HalftonePalette().begin(), HalftonePalette().end()});
  uint32_t seed = 1;
  for (int i = 0; i < frames; ++i) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        // This is a linear congruential step. The seed restarts at 1 on each call, so the noise is
        // the same every time.
        seed = seed * 1664525u + 1013904223u;
        // In still frames, frame 0 is 20 on and above the diagonal and 21 below it, and each later
        // frame adds 1.
        frame.Row(y)[x] = noisy ? uint8_t(seed >> 24) : uint8_t(20 + i + (y > x));
      }
    crashed.AddCapturedFrame(frame, 10);
  }
}

}  // namespace quillon::testing
