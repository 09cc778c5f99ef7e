#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "recording/gif_assembler.h"
#include "shared/bitmap.h"
#include "shared/shared_values.h"

namespace quillon {

// How one Finish ended.
enum class TRecordingOutcome {
  Saved,            // the GIF was written to Path
  NothingRecorded,  // stopped before the first frame: no file was written
  Failed,           // optimising or writing failed; no file (old or new) was left at Path
};

struct TRecordingResult {
  TRecordingOutcome Outcome = TRecordingOutcome::NothingRecorded;
  std::string Path;    // the output path read from "fie_gif" (empty for NothingRecorded)
  std::string Reason;  // for Failed: what went wrong, ready to show to the user
  int FrameCount = 0;  // frames captured in the recording
};

// Turns captured bitmaps into one animated GIF: maps each capture to the halftone palette, adds
// it to the document under construction and, when the recording stops, saves it optimised with
// the settings' flags to the file named by "fie_gif".
//
// Reads the shared values "Timer", "Crop", "Merge", "Cleanup", "ColorMap" and "fie_gif" at the
// moment of use. Its outputs are the callbacks below; the application connects them, and any left
// empty is skipped.
class TRecorder {
 public:
  TRecorder();
  ~TRecorder();
  TRecorder(const TRecorder&) = delete;
  TRecorder& operator=(const TRecorder&) = delete;

  // Outputs.
  std::function<void(const std::string&)> OnCountText;  // "Count - " and the frame count
  std::function<void(bool)> OnLabelVisible;             // frame count label shown or hidden
  std::function<void(int)> OnProgress;                  // 0..100, only at multiples of 5
  std::function<void(bool)> OnProgressVisible;          // progress bar shown or hidden
  // Every Finish ends with exactly one call, after the progress bar and label are hidden. Only a
  // Saved result means a new file exists at its Path.
  std::function<void(const TRecordingResult&)> OnDone;
  // Lets every pending window message run; called at each progress report while saving, so
  // the window repaints and stays responsive.
  std::function<void()> RunPendingMessages;

  // One capture tick. The first capture of a recording fixes the frame size; later captures
  // are drawn at (0, 0) onto a bitmap of that size. Ignored while Finish runs.
  void AddCapturedFrame(const TBitmap& bitmap);

  // Ends the recording: optimises and writes the document, then raises OnDone with the same
  // result it returns. A call made while another Finish runs (from a pending window message)
  // does nothing and returns Outcome NothingRecorded.
  TRecordingResult Finish();

  // Installed as the document's progress handler while Finish runs.
  void OnOptimizeProgress(int stage, int percent);

  int FrameTotal() const { return FrameTotal_; }
  bool IsFinishing() const { return finishing_; }

 private:
  TRecordingResult SaveDocument(TGIFImage& document);

  std::optional<TBitmap> StagingBitmap_;
  int FrameTotal_ = 0;
  bool finishing_ = false;
  TGifAssembler assembler_;

  SharedValue timer_{"Timer"};
  SharedValue crop_{"Crop"};
  SharedValue merge_{"Merge"};
  SharedValue cleanup_{"Cleanup"};
  SharedValue colorMap_{"ColorMap"};
  SharedValue outputPath_{"fie_gif"};
};

}  // namespace quillon
